// Reading documents through the library's typed interfaces into a report.
#ifndef QVX_TOOL_INSPECT_H
#define QVX_TOOL_INSPECT_H

#include <string>

#include "input.h"
#include "quorvex/documents.h"
#include "report.h"
#include "session.h"

namespace qvxtool {

// A kind of document qvx knows: how to decode it, re-encode it and describe it.
struct DocumentKind {
  const char* name;  // "certificate"
  // Decodes der into a new document; its code on failure.
  uint32_t (*decode)(Session& session, const Bytes& der, Held<qvx::IUnknown>* out);
  uint32_t (*encode)(Session& session, qvx::IUnknown* document, Bytes* out);
  uint32_t (*describe)(Session& session, qvx::IUnknown* document, Node* out);
  // The document's signature checked against a public record and key; null when unsigned.
  uint32_t (*verify)(qvx::IUnknown* document, const uint8_t* publicRecord, qvx::ISigningKey* key);
};

// The kinds in the order detection tries them.
const DocumentKind* DocumentKinds(size_t* count);

// Finds the first kind that decodes der; null (with the first kind's code) when none does.
const DocumentKind* Detect(Session& session, const Bytes& der, Held<qvx::IUnknown>* out, uint32_t* code);

uint32_t EncodeCertificate(Session& session, qvx::IUnknown* document, Bytes* out);
uint32_t DescribeCertificate(Session& session, qvx::IUnknown* document, Node* out);
uint32_t EncodeCertificateList(Session& session, qvx::IUnknown* document, Bytes* out);
uint32_t DescribeCertificateList(Session& session, qvx::IUnknown* document, Node* out);

// The extensions of a document (certificate, list or entry) with their typed values.
template <class Document>
void DescribeExtensions(Session& session, Document* document, Node& out);

}  // namespace qvxtool

#endif
