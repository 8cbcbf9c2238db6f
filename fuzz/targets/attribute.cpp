// Attributes: the document a host makes with key 0x1302 (typed values through the registry),
// the plain structure and both sets of attributes.
#include "harness.h"
#include "x509/attribute.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"AttributeDocument", nullptr, nullptr, qvx::KEY_ATTRIBUTE_DOCUMENT},
      {"Attribute", &qvx::Create<qvx::Attribute>, nullptr, 0},
      {"Attributes", &qvx::Create<qvx::Attributes>, nullptr, 0},
      {"AttributeDocumentSet", &qvx::Create<qvx::AttributeDocumentSet>, nullptr, 0},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
}

}  // namespace qvx_fuzz
