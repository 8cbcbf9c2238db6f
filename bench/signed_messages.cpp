/*
 * Registers two groups of Google Benchmark rows. The decoding rows run in this process over files
 * loaded at registration. The streaming rows start the same binary again as a child, where
 * StreamChild signs and verifies in one pass each and prints nine figures; RunStreamChild parses
 * them and RunStream shares them among four rows. RegisterSignedMessages must set the module and
 * failure pointers before a row runs, while the child obtains a module of its own. A separate
 * process keeps the peak memory figure, which covers a whole process, free of the other
 * benchmarks.
 */
#include "signed_messages.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <openssl/cms.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "alloc_hook.h"
#include "der.h"
#include "qvx_host/reference_host.h"

extern char** environ;

using namespace qvx;

namespace qvx_bench {

const char kStreamChildFlag[] = "--qvx_stream_child";

namespace {

// Borrowed from the caller of RegisterSignedMessages in the benchmark process; in the child,
// obtained and released by StreamChild.
IModule* gModule = nullptr;
// The caller's counter. It is written while rows run, so it must outlive them.
int* gFailures = nullptr;

const char kSignedDataOid[] = "1.2.840.113549.1.7.2";
const char kDataOid[] = "1.2.840.113549.1.7.1";
constexpr size_t kChunk = 1 << 20;

// The blob points into data without copying it, so the vector must stay alive and unchanged while
// the blob is in use. The const_cast is there because Blob holds a non-const pointer.
Blob BlobOf(const Bytes& data) { return Blob{static_cast<uint32_t>(data.size()), const_cast<uint8_t*>(data.data())}; }

// ---- Decoding the real messages -------------------------------------------------------------

// What a host does to read a message file: the ContentInfo, then the signed message out of it.
bool QvxDecode(const Bytes& file) {
  Ref<IContentInfoDocument> info;
  Ref<ISignedMessage> message;
  if (gModule->CreateObject(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, info.out_void()) != E_OK) return false;
  Blob blob = BlobOf(file);
  return info->SetEncoded(&blob) == E_OK &&
         info->GetContentAs(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, message.out_void()) == E_OK;
}

bool OsslDecode(const Bytes& file) {
  // d2i moves the pointer it is given past what it read, hence a local copy. The structure is
  // freed within the operation, so a row's time covers decoding and release, as it does for the
  // references in QvxDecode.
  const unsigned char* p = file.data();
  CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(file.size()));
  if (cms == nullptr) return false;
  CMS_ContentInfo_free(cms);
  return true;
}

// The counters of bench_main.cpp's rows: one operation's allocations and peak heap growth.
void RunDecode(benchmark::State& state, const std::function<bool()>& op) {
  // One untimed call first: if it fails, the failure is counted once and the row is skipped.
  // Results inside the timed loop are not checked.
  if (!op()) {
    ++*gFailures;
    state.SkipWithError("failed: decode");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(op());
  // The heap is measured on one extra call outside the timed loop. The peak is reset after the
  // snapshot, so subtracting the live octets from before leaves only the growth: 10.3 MB peak over
  // 10 MB live gives 0.3 MB.
  HeapSnapshot before = Heap();
  ResetPeak();
  op();
  HeapSnapshot after = Heap();
  state.counters["allocs"] = static_cast<double>(after.allocations - before.allocations);
  state.counters["peak_bytes"] = static_cast<double>(PeakBytes() - before.liveBytes);
  state.counters["items"] = 1;
  state.counters["growth"] = 0;
}

// The signed-data files among the real CMS files (the enveloped ones are left out).
std::vector<std::pair<std::string, Bytes>> SignedFiles(const std::string& sharedDir) {
  std::vector<std::pair<std::string, Bytes>> out;
  std::string folder = sharedDir + "/fixtures/real/cms";
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list, and so no decoding rows, without counting
  // a failure.
  if (DIR* dir = opendir(folder.c_str())) {
    while (struct dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".der") == 0) names.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order; sorting keeps the rows in the same order from run to run.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    Bytes der = ReadFile(folder + "/" + name);
    Ref<IContentInfoDocument> info;
    Blob blob = BlobOf(der);
    uint32_t n = 0;
    char type[64] = {};
    // GetContentType is called first without a buffer to learn the length, which must fit type
    // before the second call fills it. A file that fails any step, or has another content type, is
    // left out silently.
    if (gModule->CreateObject(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, info.out_void()) != E_OK ||
        info->SetEncoded(&blob) != E_OK || info->GetContentType(nullptr, &n) != E_OK || n > sizeof type ||
        info->GetContentType(type, &n) != E_OK || std::strcmp(type, kSignedDataOid) != 0) {
      continue;
    }
    out.emplace_back(name.substr(0, name.size() - 4), der);
  }
  return out;
}

// ---- Streaming a long content -----------------------------------------------------------------

// One child run: times in nanoseconds and allocations of each side, the process's peak memory.
struct StreamFigures {
  // Set only when all nine figures were read; otherwise error says why.
  bool ok = false;
  std::string error;
  double signQvx = 0, signHost = 0, verifyQvx = 0, verifyHost = 0;
  double signQvxAllocs = 0, signHostAllocs = 0, verifyQvxAllocs = 0, verifyHostAllocs = 0;
  double peakBytes = 0;
};

// Runs the benchmark binary as the child process and reads its line.
StreamFigures RunStreamChild(uint64_t octets) {
  StreamFigures f;
  int fds[2];
  if (pipe(fds) != 0) {
    f.error = "pipe";
    return f;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe, so what StreamChild prints arrives here.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string size = std::to_string(octets);
  // On Linux this link names the running binary, however it was started.
  char self[] = "/proc/self/exe";
  std::vector<char*> argv = {self, const_cast<char*>(kStreamChildFlag), &size[0], nullptr};
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its own write end before reading, or read would never report the end of
  // the output.
  close(fds[1]);
  std::string line;
  char buffer[512];
  ssize_t n;
  while (spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0) line.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // The output is read to its end before waiting, so the child cannot block on a full pipe. Any
  // nonzero status of StreamChild ends here; for statuses 5 and 6 the line read holds the step and
  // result code it printed.
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    f.error = "the child process failed: " + line;
    return f;
  }
  // The order must match the printf at the end of StreamChild: four times, four allocation counts,
  // then the peak.
  int fields = std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf", &f.signQvx, &f.signHost, &f.verifyQvx,
                           &f.verifyHost, &f.signQvxAllocs, &f.signHostAllocs, &f.verifyQvxAllocs,
                           &f.verifyHostAllocs, &f.peakBytes);
  f.ok = fields == 9;
  if (!f.ok) f.error = "unreadable figures: " + line;
  return f;
}

// The four rows of one run share it: each row takes the next figures of its own queue, and a
// row that finds its queue empty runs the child for all four.
enum Row { kSignQvx, kSignHost, kVerifyQvx, kVerifyHost, kRows };
// One queue for each row, indexed by Row. If the first row runs twice before the others, it starts
// two children, and the other rows later take those two results in the same order.
std::deque<StreamFigures> gQueues[kRows];

void RunStream(benchmark::State& state, Row row, uint64_t octets) {
  if (gQueues[row].empty()) {
    StreamFigures f = RunStreamChild(octets);
    // Failed figures are queued as well, so one failed child is reported by each row that takes
    // them instead of being started again for each.
    for (std::deque<StreamFigures>& q : gQueues) q.push_back(f);
  }
  StreamFigures f = gQueues[row].front();
  gQueues[row].pop_front();
  if (!f.ok) {
    ++*gFailures;
    state.SkipWithError(("failed: " + f.error).c_str());
    return;
  }
  // Both arrays follow the order of Row, since row indexes them.
  const double ns[kRows] = {f.signQvx, f.signHost, f.verifyQvx, f.verifyHost};
  const double allocs[kRows] = {f.signQvxAllocs, f.signHostAllocs, f.verifyQvxAllocs, f.verifyHostAllocs};
  // The work was already done in the child, so the loop only reports its time, converted from
  // nanoseconds to seconds.
  for (auto _ : state) state.SetIterationTime(ns[row] * 1e-9);
  state.counters["allocs"] = allocs[row];
  state.counters["peak_bytes"] = f.peakBytes;
  state.counters["items"] = 1;
  state.counters["growth"] = 0;
  // For example, 1 GiB in 2 s is 1024 / 2 = 512 MiB/s.
  state.counters["MiB_per_s"] = static_cast<double>(octets) / (1 << 20) / (ns[row] * 1e-9);
  // The library's throughput as a share of the host digest's over the same octets.
  const double host = row == kSignQvx || row == kSignHost ? f.signHost : f.verifyHost;
  // Both times cover the same octets, so their ratio is the ratio of throughputs: host 2 s and
  // library 2.5 s give 0.8. The host's own rows give 1.
  state.counters["throughput_of_host"] = host / ns[row];
}

// Process peak resident memory (VmHWM), in bytes.
double PeakResident() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  // Stays negative if no VmHWM line is found, so a negative result means the figure is
  // unavailable.
  double kib = -1;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atof(line + 6);
  }
  std::fclose(f);
  return kib * 1024;
}

using Clock = std::chrono::steady_clock;

// Time and allocations of the calls of one side, summed over a run.
struct Side {
  double ns = 0;
  uint64_t allocs = 0;
  template <class F>
  auto operator()(F f) -> decltype(f()) {
    // The heap is read before the clock starts and again after it stops, so the cost of the
    // snapshots is not timed. The callable must return a value, which is passed through.
    HeapSnapshot before = Heap();
    Clock::time_point start = Clock::now();
    auto result = f();
    ns += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    allocs += Heap().allocations - before.allocations;
    return result;
  }
};

}  // namespace

int StreamChild(const char* argument) {
  const uint64_t octets = std::strtoull(argument, nullptr, 10);
  if (QvxInitialize() != E_OK || QvxGetInterface(&gModule) != E_OK) return 1;
  // Declared ahead of the message so that it is destroyed after it; the module is detached from
  // its services before this function returns normally.
  qvx_host::Host host;
  HostServices* services = host.services();
  gModule->SetHostServices(services);
  uint32_t rc = E_OK;
  std::unique_ptr<qvx_host::SigningKey> key =
      qvx_host::SigningKey::Generate(qvx_host::CurveChoice::Named(1, 6), qvx_host::KeyOptions(), &rc);
  if (!key) return 2;
  uint8_t publicRecord[PUBLIC_RECORD_SIZE] = {};
  key->GetPublicRecord(publicRecord);
  const char16_t issuer[] = u"CN=Quorvex Bench;O=Quorvex;C=UA";
  uint8_t serial[SERIAL_NUMBER_SIZE] = {};
  serial[SERIAL_NUMBER_SIZE - 1] = 7;
  // The content: one generated chunk fed again and again.
  Bytes chunk(kChunk);
  // A xorshift generator with a fixed seed gives the same content in every run. The seed must not
  // be zero, or every octet would be zero.
  uint32_t x = 2463534242u;
  for (uint8_t& b : chunk) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  const uint8_t zero[DIGEST_SIZE] = {};
  uint8_t hostDigest[DIGEST_SIZE] = {};

  Ref<ISignedMessage> message;
  if (gModule->CreateObject(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, message.out_void()) != E_OK) return 3;
  // Two separate meters: library calls go through qvx, host digest calls through reference.
  Side qvx, reference;
  // Signing: signed attributes (a signingTime, then contentType and messageDigest at the end),
  // as qvx sign writes them.
  Bytes attribute = {0x30, 0x1C, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x05, 0x31, 0x0F, 0x17, 0x0D};
  // These 13 characters complete lengths already written above: 0D counts them, 0F adds their two
  // header octets, and 1C (28) is 11 octets of identifier plus 17 of the set. A stamp of another
  // length would need all three changed. The terminating null is not copied.
  const char stamp[] = "260101000000Z";
  attribute.insert(attribute.end(), stamp, stamp + 13);
  Ref<IAttributeDocument> signingTime;
  Ref<IElement> element;
  uint32_t consumed = 0;
  // Decode belongs to the element interface, so the document is queried for it; the decoded
  // attribute is then passed on as signingTime.
  if (gModule->CreateObject(KEY_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT, signingTime.out_void()) != E_OK ||
      signingTime->QueryInterface(IID_ELEMENT, element.out_void()) != E_OK ||
      element->Decode(attribute.data(), static_cast<uint32_t>(attribute.size()), &consumed) != E_OK) {
    return 4;
  }
  uint32_t state = 0;
  // From here each step runs only while rc is E_OK, so the first failure skips the rest and its
  // code is the one printed.
  rc = qvx([&] { return message->BeginSign(kDataOid, issuer, serial, publicRecord, 1, key.get()); });
  if (rc == E_OK) rc = qvx([&] { return message->AddSignerSignedAttribute(issuer, serial, signingTime.get()); });
  if (rc == E_OK) rc = reference([&] { return services->DigestBegin(qvx_host::Dke1WorkingForm(), zero, &state); });
  // Each chunk goes to the host digest and then to the library, so both meters cover the same
  // octets in the same stretch of time. 4 MiB takes four rounds; zero octets skip the loop but
  // still begin and end the digest.
  for (uint64_t left = octets; rc == E_OK && left > 0;) {
    Blob blob = {static_cast<uint32_t>(std::min<uint64_t>(left, chunk.size())), chunk.data()};
    rc = reference([&] { return services->DigestUpdate(blob.data, blob.length, &state); });
    if (rc == E_OK) rc = qvx([&] { return message->UpdateDigest(&blob); });
    left -= blob.length;
  }
  if (rc == E_OK) rc = reference([&] { return services->DigestEnd(hostDigest, &state); });
  if (rc == E_OK) rc = qvx([&] { return message->FinishSign(); });
  if (rc != E_OK) {
    // Goes to standard output, which is the parent's pipe, and so ends up in the row's error text.
    std::printf("signing: 0x%x\n", rc);
    return 5;
  }
  // Kept aside because both meters are reset for the verification.
  const Side signedQvx = qvx, signedHost = reference;

  // Verifying the same octets.
  qvx = Side();
  reference = Side();
  // Verifies with the same message object that has just been signed, so this pass depends on the
  // signing above having succeeded.
  rc = qvx([&] { return message->BeginVerify(issuer, serial, publicRecord, 0, key.get()); });
  if (rc == E_OK) rc = reference([&] { return services->DigestBegin(qvx_host::Dke1WorkingForm(), zero, &state); });
  for (uint64_t left = octets; rc == E_OK && left > 0;) {
    Blob blob = {static_cast<uint32_t>(std::min<uint64_t>(left, chunk.size())), chunk.data()};
    rc = reference([&] { return services->DigestUpdate(blob.data, blob.length, &state); });
    if (rc == E_OK) rc = qvx([&] { return message->UpdateVerifyDigest(&blob); });
    left -= blob.length;
  }
  if (rc == E_OK) rc = reference([&] { return services->DigestEnd(hostDigest, &state); });
  if (rc == E_OK) rc = qvx([&] { return message->FinishVerify(); });
  if (rc != E_OK) {
    std::printf("verifying: 0x%x\n", rc);
    return 6;
  }
  // One line of nine figures, read back by RunStreamChild. The peak is taken last and so covers
  // signing and verifying together, not either alone.
  std::printf("%.0f %.0f %.0f %.0f %llu %llu %llu %llu %.0f\n", signedQvx.ns, signedHost.ns, qvx.ns, reference.ns,
              static_cast<unsigned long long>(signedQvx.allocs), static_cast<unsigned long long>(signedHost.allocs),
              static_cast<unsigned long long>(qvx.allocs), static_cast<unsigned long long>(reference.allocs),
              PeakResident());
  // The references go before the module is released and the library finalised, and the services
  // are withdrawn while host still exists.
  message.reset();
  signingTime.reset();
  element.reset();
  gModule->SetHostServices(nullptr);
  gModule->Release();
  QvxFinalize();
  return 0;
}

void RegisterSignedMessages(IModule* module, const std::string& sharedDir, bool smoke, int* failures) {
  gModule = module;
  gFailures = failures;
  // Static because the registered lambdas keep pointers to its entries and run after this function
  // returns. The vector must not change once the rows are registered.
  static std::vector<std::pair<std::string, Bytes>> files;
  files = SignedFiles(sharedDir);
  for (const auto& entry : files) {
    const Bytes* input = &entry.second;
    for (const char* side : {"qvx", "openssl"}) {
      bool ours = std::strcmp(side, "qvx") == 0;
      auto* b = benchmark::RegisterBenchmark(("cms.decode/" + entry.first + "/" + side).c_str(),
                                             [input, ours](benchmark::State& state) {
                                               RunDecode(state, [input, ours] {
                                                 return ours ? QvxDecode(*input) : OsslDecode(*input);
                                               });
                                             });
      b->Unit(benchmark::kMicrosecond);
      if (smoke) b->Iterations(1);
    }
  }
  // 1 GiB; the smoke run a few MiB.
  const uint64_t octets = smoke ? 4ull << 20 : 1ull << 30;
  const std::string size = smoke ? "4MiB" : "1GiB";
  // Each name is a format whose %s takes the size, as in stream.sign/1GiB/qvx.
  const struct {
    Row row;
    const char* name;
  } rows[] = {{kSignQvx, "stream.sign/%s/qvx"}, {kSignHost, "stream.sign/%s/host"},
              {kVerifyQvx, "stream.verify/%s/qvx"}, {kVerifyHost, "stream.verify/%s/host"}};
  for (const auto& r : rows) {
    char name[64];
    std::snprintf(name, sizeof name, r.name, size.c_str());
    Row row = r.row;
    auto* b = benchmark::RegisterBenchmark(name, [row, octets](benchmark::State& state) { RunStream(state, row, octets); });
    // One child run yields one time per row, hence a single iteration; manual time makes the
    // library report that figure instead of the time spent waiting for the child.
    b->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
  }
}

}  // namespace qvx_bench
