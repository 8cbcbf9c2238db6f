// ContentInfo ::= SEQUENCE { contentType OBJECT IDENTIFIER, content [0] EXPLICIT ANY }
//
// The wrapper of every CMS message. The content is mandatory: a decode without it is refused
// and a ContentInfo whose content was never set does not encode (E_ABSENT). ContentInfoDocument
// adds the whole encoding in blobs and reads the content as an object made by factory key; it is
// the value class of the time-stamp-token attribute.
#ifndef QVX_CMS_CONTENT_INFO_H
#define QVX_CMS_CONTENT_INFO_H

#include "asn1/runtime/structure.h"
#include "asn1/types/asn_any.h"
#include "asn1/types/asn_object_identifier.h"
#include "quorvex/cms.h"
#include "x509/x509_support.h"

namespace qvx {

// The content type of signed data.
constexpr const char kSignedDataOid[] = "1.2.840.113549.1.7.2";
// The content type of data.
constexpr const char kDataOid[] = "1.2.840.113549.1.7.1";

template <class Self, class Map>
class ContentInfoBase : public Structure<Self, Map> {
 public:
  ContentInfoBase() {
    this->Component(contentType_);
    this->Component(content_, ExplicitTag(0));
  }

  uint32_t QVX_CALL GetContentType(char* out, uint32_t* outLength) override { return contentType_.GetText(out, outLength); }
  uint32_t QVX_CALL SetContentType(const char* text) override { return contentType_.SetText(text); }
  // IContentInfo's content getters, which each class names beside the slots of its own.
  uint32_t ContentAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) {
    return content_.GetAs(creator, tag, iid, out);
  }
  uint32_t ContentInto(IUnknown* element) {
    Ref<IElement> view;
    uint32_t rc = x509::ElementOf(element, &view);
    return rc != E_OK ? rc : content_.DecodeInto(view.get());
  }
  uint32_t QVX_CALL SetContentFrom(IUnknown* element) override {
    Ref<IElement> view;
    uint32_t rc = x509::ElementOf(element, &view);
    return rc != E_OK ? rc : content_.SetFrom(view.get());
  }

 protected:
  Member<AsnObjectIdentifier> contentType_;
  Member<AsnAny> content_;
};

class ContentInfo
    : public ContentInfoBase<ContentInfo, Interfaces<E_NO_INTERFACE, Answer<IContentInfo, IID_CONTENT_INFO>>> {
 public:
  uint32_t QVX_CALL GetContentAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) override {
    return ContentAs(creator, tag, iid, out);
  }
  uint32_t QVX_CALL GetContentInto(IUnknown* element) override { return ContentInto(element); }
};

class ContentInfoDocument
    : public ContentInfoBase<ContentInfoDocument,
                             Interfaces<E_NO_INTERFACE, Answer<IContentInfoDocument, IID_CONTENT_INFO_DOCUMENT>,
                                        Answer<IContentInfo, IID_CONTENT_INFO>>> {
 public:
  uint32_t QVX_CALL GetEncoded(Blob* blob) override { return x509::EncodeToBlob(element(), blob); }
  uint32_t QVX_CALL SetEncoded(const Blob* blob) override { return x509::DecodeFromBlob(element(), blob); }
  uint32_t QVX_CALL GetContentAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) override {
    return ContentAs(creator, tag, iid, out);
  }
  uint32_t QVX_CALL GetContentInto(IUnknown* element) override { return ContentInto(element); }
  uint32_t QVX_CALL GetContentAs(uint32_t key, uint32_t iid, void** out) override;
};

}  // namespace qvx

#endif
