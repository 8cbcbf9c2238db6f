// OCTET STRING, free and under SIZE bounds; the octets read as every universal class.
#include "asn1/types/asn_octet_string.h"
#include "harness.h"

namespace qvx_fuzz {
namespace {

// An OCTET STRING whose bounds come from the tail of the input; decoding must honour them.
void Bounded(const uint8_t* data, size_t size) {
  if (size < 3) return;
  // The last two octets choose the bounds: 0xFF gives -1, meaning no bound, and other values are
  // taken modulo 32, so 0x25 gives 5. The minimum can exceed the maximum, and then no length
  // satisfies both.
  int32_t minimum = data[size - 2] == 0xFF ? -1 : data[size - 2] % 32;
  int32_t maximum = data[size - 1] == 0xFF ? -1 : data[size - 1] % 32;
  qvx::Ref<qvx::IElement> e;
  QVX_FUZZ_CHECK_RC(qvx::CreateElement(&qvx::Create<qvx::AsnOctetString>, e.out()), "creating an OCTET STRING");
  qvx::Ref<qvx::IOctetString> o;
  QVX_FUZZ_CHECK_RC(e.Query(qvx::IID_OCTET_STRING, &o), "IOctetString");
  o->SetMinSize(minimum);
  o->SetMaxSize(maximum);
  uint32_t consumed = 0;
  // The two bound octets are left out; the size check above leaves at least one octet to decode.
  uint32_t rc = e->Decode(data, static_cast<uint32_t>(size - 2), &consumed);
  uint32_t count = 0;
  o->GetBytes(nullptr, &count);
  if (rc == qvx::E_OK) {
    // A negative bound is tested before its cast, which would turn -1 into 4294967295.
    QVX_FUZZ_CHECK((minimum < 0 || count >= static_cast<uint32_t>(minimum)) &&
                       (maximum < 0 || count <= static_cast<uint32_t>(maximum)),
                   "decoded octets outside the SIZE bounds");
    Bytes encoded;
    QVX_FUZZ_CHECK_RC(EncodeExact(e.get(), &encoded), "encoding bounded octets");
  } else if (rc == qvx::E_SIZE_CONSTRAINT) {
    QVX_FUZZ_CHECK(count == 0, "refused octets were kept");
  }
}

}  // namespace

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kind = {"OCTET STRING", &qvx::Create<qvx::AsnOctetString>, nullptr, 0};
  qvx::TagWord tags[3];
  int n = TagWordsFor(data, size, tags);
  for (int i = 0; i < n; ++i) {
    qvx::Ref<qvx::IElement> e;
    // Encapsulated values are read only after a successful decode; a refused tag word just moves
    // on to the next.
    if (Exercise(kind, tags[i], data, size, e.out()) != qvx::E_OK) continue;
    ExerciseEncapsulated(e.get(), qvx::IID_OCTET_STRING);
  }
  Bounded(data, size);
}

}  // namespace qvx_fuzz
