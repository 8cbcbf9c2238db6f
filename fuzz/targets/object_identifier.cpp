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
  qvx::IElement* e = nullptr;
  QVX_FUZZ_CHECK_RC(qvx::CreateElement(kind.creator, &e), "creating an OID");
  qvx::IObjectIdentifier* oid = nullptr;
  QVX_FUZZ_CHECK_RC(e->QueryInterface(qvx::IID_OBJECT_IDENTIFIER, reinterpret_cast<void**>(&oid)), "IObjectIdentifier");
  char* text = new char[size + 1];
  memcpy(text, data, size);
  text[size] = 0;
  if (oid->SetText(text) == qvx::E_OK) {
    CheckRoundTrip(e);
    ReadGeneric(e, 1);
  }
  delete[] text;
  oid->Release();
  e->Release();
}

}  // namespace qvx_fuzz
