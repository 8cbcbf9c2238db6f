// General names: the list a host makes with key 0x1301, its items and otherName, decoded; and
// names added from text in the system code page, as a host adds them.
#include <memory>

#include "harness.h"
#include "x509/general_name.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"GeneralNames", nullptr, nullptr, qvx::KEY_GENERAL_NAMES},
      {"GeneralName", &qvx::Create<qvx::GeneralName>, nullptr, 0},
      {"AnotherName", &qvx::Create<qvx::AnotherName>, nullptr, 0},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);

  if (size == 0) return;
  // The first octet picks the name form (0 and 6 are refused), the rest is the text.
  qvx::Ref<qvx::IGeneralNames> names;
  QVX_FUZZ_CHECK_RC(Module()->CreateObject(qvx::KEY_GENERAL_NAMES, qvx::IID_GENERAL_NAMES, names.out_void()),
                    "creating GeneralNames");
  std::unique_ptr<char[]> text(new char[size]);
  for (size_t i = 1; i < size; ++i) text[i - 1] = static_cast<char>(data[i] == 0 ? 'x' : data[i]);
  text[size - 1] = 0;
  int32_t kind = data[0] % 7;
  uint32_t rc = names->AddName(kind, text.get());
  if (kind == 0 || kind == 6) QVX_FUZZ_CHECK(rc == qvx::E_INVALID_ARG, "a name form outside 1..5 was added");
  if (rc == qvx::E_OK) {
    names->InsertName(kind, text.get(), 0);
    qvx::Ref<qvx::IElement> e;
    QVX_FUZZ_CHECK_RC(names.Query(qvx::IID_ELEMENT, &e), "element view");
    CheckRoundTrip(e.get());
    ReadGeneric(e.get(), 4);
  }
}

}  // namespace qvx_fuzz
