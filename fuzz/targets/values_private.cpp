// The simple values of the private extensions and attributes: OID value, certificate
// reference, bit and octet maps, octets document, time value.
#include "harness.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"OidValue", nullptr, nullptr, qvx::KEY_OID_VALUE},
      {"CertificateReference", nullptr, nullptr, qvx::KEY_CERTIFICATE_REFERENCE},
      {"BitMap608", nullptr, nullptr, qvx::KEY_BIT_MAP_608},
      {"BitMap608B", nullptr, nullptr, qvx::KEY_BIT_MAP_608_B},
      {"OctetMap152", nullptr, nullptr, qvx::KEY_OCTET_MAP_152},
      {"OctetMap76", nullptr, nullptr, qvx::KEY_OCTET_MAP_76},
      {"OctetsDocument", nullptr, nullptr, qvx::KEY_OCTETS_DOCUMENT},
      {"TimeExtensionValue", nullptr, nullptr, qvx::KEY_TIME_EXTENSION_VALUE},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
  static const DocumentKind octets =
      DocumentOf<qvx::IOctetsDocument>("OctetsDocument", qvx::KEY_OCTETS_DOCUMENT, qvx::IID_OCTETS_DOCUMENT);
  ExerciseDocument(octets, data, size);
}

}  // namespace qvx_fuzz
