// OBJECT IDENTIFIER: the decoded arcs, their text, and the text read back.
#include <string.h>

#include "asn1/types/asn_object_identifier.h"
#include "harness.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kind = {"OBJECT IDENTIFIER", &qvx::Create<qvx::AsnObjectIdentifier>, nullptr, 0};
  ExerciseAllTags(kind, data, size);

  // The input as text: SetText must refuse or accept it without harm, and an accepted text
  // must encode, decode and format again.
  qvx::Ref<qvx::IElement> e;
  QVX_FUZZ_CHECK_RC(qvx::CreateElement(kind.creator, e.out()), "creating an OID");
  qvx::Ref<qvx::IObjectIdentifier> oid;
  QVX_FUZZ_CHECK_RC(e.Query(qvx::IID_OBJECT_IDENTIFIER, &oid), "IObjectIdentifier");
  char* text = new char[size + 1];
  memcpy(text, data, size);
  text[size] = 0;
  if (oid->SetText(text) == qvx::E_OK) {
    CheckRoundTrip(e.get());
    ReadGeneric(e.get(), 1);
  }
  delete[] text;
}

}  // namespace qvx_fuzz
