// SignedCertificateRecord ::= SEQUENCE { tbsRecord TBSRecord, signatureAlgorithm
//                                       AlgorithmIdentifier, signature BIT STRING }
// TBSRecord ::= SEQUENCE {
//   certificateId SEQUENCE { issuer Name, serialNumber INTEGER },
//   firstValue INTEGER, secondValue INTEGER,
//   nameAndKeyId [0] EXPLICIT SEQUENCE { name Name, keyId OCTET STRING } OPTIONAL,
//   nameAndSerial [1] EXPLICIT SEQUENCE { name Name, serialNumber INTEGER } OPTIONAL }
//
// No version. The signature algorithm is an identifier of the record's own, named once, whose
// parameters signing leaves alone; the signature is plain bits holding the host's octets in
// memory order, so an unsigned record carries 03 01 00 and any decoded form is written back as
// read.
#ifndef QVX_X509_CERTIFICATE_RECORD_H
#define QVX_X509_CERTIFICATE_RECORD_H

#include "asn1/types/asn_bit_string.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_octet_string.h"
#include "quorvex/certificate_record.h"
#include "x509/name.h"
#include "x509/signed_structure.h"

namespace qvx {

// The record's structure; Self and Map as in CertificateBase (the map names
// ISignedCertificateRecord). The slots that exchange names with fixed buffers are the document's.
template <class Self, class Map>
class CertificateRecordBase : public SignedStructure<Self, Map, OwnAlgorithm, AsnBitString> {
 public:
  CertificateRecordBase() {
    auto& tbs = this->tbs_;
    this->ComponentOf(tbs, certificateId_);
    this->ComponentOf(certificateId_, issuer_);
    this->ComponentOf(certificateId_, serialNumber_);
    this->ComponentOf(tbs, firstValue_);
    this->ComponentOf(tbs, secondValue_);
    this->ComponentOf(tbs, nameAndKeyId_, ExplicitTag(0), kAbsent);
    this->ComponentOf(nameAndKeyId_, keyIdName_);
    this->ComponentOf(nameAndKeyId_, keyId_);
    this->ComponentOf(tbs, nameAndSerial_, ExplicitTag(1), kAbsent);
    this->ComponentOf(nameAndSerial_, serialName_);
    this->ComponentOf(nameAndSerial_, secondSerial_);
    // Every INTEGER starts at 0 (02 01 00): one without octets is no DER a reader takes back.
    serialNumber_.SetValue(0);
    firstValue_.SetValue(0);
    secondValue_.SetValue(0);
    secondSerial_.SetValue(0);
  }

  uint32_t QVX_CALL GetFirstValue(int32_t* out) override { return firstValue_.GetValue(out); }
  uint32_t QVX_CALL SetFirstValue(int32_t value) override { return firstValue_.SetValue(value); }
  uint32_t QVX_CALL GetSecondValue(int32_t* out) override { return secondValue_.GetValue(out); }
  uint32_t QVX_CALL SetSecondValue(int32_t value) override { return secondValue_.SetValue(value); }
  uint32_t QVX_CALL RemoveNameAndKeyId() override { return this->Remove(nameAndKeyId_.element()); }
  uint32_t QVX_CALL RemoveNameAndSerial() override { return this->Remove(nameAndSerial_.element()); }

 protected:
  Member<AsnSequence> certificateId_;
  Member<Name> issuer_;
  Member<AsnInteger> serialNumber_;
  Member<AsnInteger> firstValue_;
  Member<AsnInteger> secondValue_;
  Member<AsnSequence> nameAndKeyId_;
  Member<Name> keyIdName_;
  Member<AsnOctetString> keyId_;
  Member<AsnSequence> nameAndSerial_;
  Member<Name> serialName_;
  Member<AsnInteger> secondSerial_;
};

}  // namespace qvx

#endif
