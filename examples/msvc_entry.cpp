// The program entry of the example when it is built for Microsoft's ABI and linked without
// Microsoft's C runtime (as the package check does with clang and lld-link): the arguments
// come from the system's msvcrt.dll, then main runs and its status ends the process.
extern "C" {
int __cdecl __getmainargs(int* argc, char*** argv, char*** env, int expandWildcards, int* startInfo);
void __cdecl exit(int status);
}

int main(int argc, char** argv);

extern "C" void __cdecl mainCRTStartup() {
  int argc = 0;
  char** argv = nullptr;
  char** env = nullptr;
  int startInfo = 0;
  __getmainargs(&argc, &argv, &env, 0, &startInfo);
  exit(main(argc, argv));
}
