// Subject directory attributes with the national codes, decoded and through their blob
// operations.
#include "harness.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kind = {"SubjectDirectoryAttributes", nullptr, nullptr, qvx::KEY_SUBJECT_DIRECTORY_ATTRIBUTES};
  ExerciseAllTags(kind, data, size);
  static const DocumentKind document = DocumentOf<qvx::ISubjectDirectoryAttributes>(
      "SubjectDirectoryAttributes", qvx::KEY_SUBJECT_DIRECTORY_ATTRIBUTES, qvx::IID_SUBJECT_DIRECTORY_ATTRIBUTES);
  ExerciseDocument(document, data, size);
}

}  // namespace qvx_fuzz
