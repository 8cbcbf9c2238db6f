// The national enveloped form: its steps on octets, the reading of a message, and decryption.
#include "qvx_host/national.h"

#include <string.h>

#include "agreement.h"
#include "der.h"
#include "key_state.h"
#include "quorvex/result.h"
#include "wipe.h"

namespace qvx_host {

using namespace detail;

namespace {

constexpr char kEnvelopedDataOid[] = "1.2.840.113549.1.7.3";
constexpr char kKeyAgreementOid[] = "1.2.804.2.1.1.1.1.3.4";
constexpr char kKeyWrapOid[] = "1.2.804.2.1.1.1.1.1.1.5";
constexpr char kCfbOid[] = "1.2.804.2.1.1.1.1.1.1.3";
// One more digit must follow this prefix; OriginatorCurveMatches uses it as the curve's index.
constexpr char kNamedCurvePrefix[] = "1.2.804.2.1.1.1.1.3.1.1.2.";

OctetView ViewOf(const Tlv& t) { return OctetView(t.content, t.length); }
OctetView WholeOf(const Tlv& t) { return OctetView(t.whole, t.wholeLength); }

// Sizes are compared first, and two empty views match without memcmp, which must not be given a
// null pointer.
bool Same(OctetView a, OctetView b) { return a.size == b.size && (a.size == 0 || memcmp(a.data, b.data, a.size) == 0); }

// Views with null data mean "field absent" in this code. An element that is present but empty
// therefore gets this address, so that later tests of .data can tell the two apart.
const uint8_t kEmpty[1] = {0};
const uint8_t* NonNull(const uint8_t* p) { return p ? p : kEmpty; }

// The compressed point inside a public key BIT STRING: no unused bits, then an OCTET STRING.
bool PointInBitString(const Tlv& bits, OctetView* point) {
  // The first content octet of a BIT STRING counts its unused bits. It has to exist and be 0
  // before the rest can be read as whole octets of nested DER.
  if (bits.tag != kTagBitString || bits.length < 1 || bits.content[0] != 0) return false;
  DerReader r(bits.content + 1, bits.length - 1);
  Tlv octets;
  if (!r.Expect(kTagOctetString, &octets) || !r.AtEnd()) return false;
  *point = ViewOf(octets);
  return true;
}

// IssuerAndSerialNumber: the Name's DER and the INTEGER's contents.
bool ReadIssuerSerial(const Tlv& sequence, OctetView* issuer, OctetView* serial) {
  if (sequence.tag != kTagSequence) return false;
  DerReader r(sequence);
  Tlv name, number;
  if (!r.Expect(kTagSequence, &name) || !r.Expect(kTagInteger, &number) || !r.AtEnd()) return false;
  *issuer = WholeOf(name);
  *serial = ViewOf(number);
  return true;
}

// Fills one key agreement entry, in the order its fields are encoded. On false, out may be half
// filled; ReadEnvelope then gives up on the message without storing it.
bool ReadRecipient(const Tlv& entry, EnvelopeRecipient* out) {
  DerReader r(entry);
  Tlv version, originator, ukm, algorithm, keys;
  if (!r.Expect(kTagInteger, &version) || !r.Expect(ContextConstructed(0), &originator)) return false;
  // OriginatorIdentifierOrKey: IssuerAndSerialNumber, [0] subjectKeyIdentifier, [1] key.
  DerReader o(originator);
  Tlv choice;
  if (!o.Next(&choice) || !o.AtEnd()) return false;
  // Only the [1] form carries a point. With an issuer and serial, or a subjectKeyIdentifier,
  // originatorPoint stays unset and UnwrapEnvelopeKey has to use the point its caller supplies.
  if (choice.tag == kTagSequence) {
    if (!ReadIssuerSerial(choice, &out->originatorIssuer, &out->originatorSerial)) return false;
  } else if (choice.tag == ContextConstructed(1)) {
    DerReader k(choice);
    Tlv keyAlgorithm, bits;
    if (!k.Expect(kTagSequence, &keyAlgorithm) || !k.Expect(kTagBitString, &bits) || !k.AtEnd() ||
        !PointInBitString(bits, &out->originatorPoint)) {
      return false;
    }
    out->originatorKeyAlgorithm = WholeOf(keyAlgorithm);
  } else if (choice.tag != ContextTag(0)) {
    return false;
  }
  if (r.Optional(ContextConstructed(1), &ukm)) {
    DerReader u(ukm);
    Tlv octets;
    if (!u.Expect(kTagOctetString, &octets) || !u.AtEnd()) return false;
    out->ukm = OctetView(NonNull(octets.content), octets.length);
  }
  Tlv oid, parameters;
  if (!r.Expect(kTagSequence, &algorithm) || !ReadAlgorithm(algorithm, &oid, &parameters)) return false;
  out->keyEncryptionAlgorithm = OidText(oid);
  // The parameters of the agreement algorithm are themselves an AlgorithmIdentifier, naming the
  // key wrap. Its whole DER is kept because KdfSharedInfo feeds it to the key derivation, and its
  // OID is kept for comparison. If it can't be read, parsing continues and UnwrapEnvelopeKey
  // refuses the entry later.
  if (parameters.tag == kTagSequence) {
    Tlv wrapOid, wrapParameters;
    if (ReadAlgorithm(parameters, &wrapOid, &wrapParameters)) {
      out->keyWrapAlgorithm = WholeOf(parameters);
      out->keyWrapAlgorithmOid = OidText(wrapOid);
    }
  }
  if (!r.Expect(kTagSequence, &keys) || !r.AtEnd()) return false;
  DerReader k(keys);
  while (!k.AtEnd()) {
    Tlv item, rid, encrypted;
    if (!k.Expect(kTagSequence, &item)) return false;
    DerReader i(item);
    EnvelopeKey key;
    if (!i.Next(&rid) || !i.Expect(kTagOctetString, &encrypted) || !i.AtEnd()) return false;
    // rid: IssuerAndSerialNumber, or [0] RecipientKeyIdentifier (kept without an identity).
    if (rid.tag == kTagSequence && !ReadIssuerSerial(rid, &key.issuer, &key.serial)) return false;
    // A key under [0] is still stored, but with no issuer, so the search in UnwrapEnvelopeKey
    // passes over it.
    if (rid.tag != kTagSequence && rid.tag != ContextConstructed(0)) return false;
    key.encryptedKey = OctetView(NonNull(encrypted.content), encrypted.length);
    out->keys.push_back(key);
  }
  return k.ok();
}

// Whether the originator's named curve (when its parameters name one) is the key's curve.
bool OriginatorCurveMatches(OctetView algorithm, const Curve& curve) {
  DerReader r(algorithm.data, algorithm.size);
  Tlv sequence, oid, parameters;
  if (!r.Expect(kTagSequence, &sequence) || !ReadAlgorithm(sequence, &oid, &parameters)) return false;
  // Without a parameter SEQUENCE there is no curve to compare, so the originator is taken to use
  // the key's own curve.
  if (parameters.tag != kTagSequence) return true;
  DerReader p(parameters);
  Tlv named;
  if (!p.Optional(kTagOid, &named)) return true;  // explicit parameters: the unwrap's MAC decides
  const std::string text = OidText(named);
  const size_t prefix = sizeof kNamedCurvePrefix - 1;
  // The size test demands exactly one character after the prefix, so a suffix such as "12" is
  // refused and text[prefix] below is a real character.
  if (text.compare(0, prefix, kNamedCurvePrefix) != 0 || text.size() != prefix + 1) return false;
  // A suffix of "3" asks for index 3. The curves themselves are compared rather than identifiers,
  // so a key whose curve was given by explicit parameters can still match a named one.
  const Curve* namedCurve = NamedCurve(text[prefix] - '0');
  return namedCurve && CurvesEqual(*namedCurve, curve);
}

}  // namespace

// Computes the shared secret of the own private key and a peer's compressed point. out needs room
// for the curve's field octets, and kMaxAgreementSecretOctets is what UnwrapEnvelopeKey reserves.
// outLength is set only on success.
uint32_t AgreementSecret(const SigningKey& own, OctetView peerPoint, uint8_t* out, size_t* outLength) {
  const SigningKey::State& key = KeyAccess::Of(own);
  if (!out || !outLength || !peerPoint.data) return qvx::E_INVALID_ARG;
  if (!key.hasPrivate) return qvx::E_INVALID_ARG;
  const Curve& curve = *key.ref.curve;
  Point q;
  // An empty point is refused before Decompress sees it. A point that does not decompress and an
  // agreement that fails both end as E_BAD_VALUE, so the caller can't tell them apart.
  if (peerPoint.size == 0 || !Decompress(curve, peerPoint.data, peerPoint.size, &q) ||
      !SharedSecret(curve, key.d, q, out)) {
    return qvx::E_BAD_VALUE;
  }
  *outLength = static_cast<size_t>(curve.field.octets());
  return qvx::E_OK;
}

// The ukm pointer is handed on unchanged, unlike the algorithm's. Since ReadRecipient gives an
// empty ukm a non-null address, SharedInfo receives different pointers for an absent ukm and an
// empty one.
std::vector<uint8_t> KdfSharedInfo(OctetView keyWrapAlgorithm, OctetView ukm) {
  return SharedInfo(NonNull(keyWrapAlgorithm.data), keyWrapAlgorithm.size, ukm.data, ukm.size);
}

// The derivation uses the DKE1 box, as do the wrap and unwrap below, even when the message brings
// its own box: that one applies to the content cipher alone. kek needs kKekOctets octets.
void DeriveKek(OctetView secret, OctetView sharedInfo, uint8_t* kek) {
  std::vector<uint8_t> info(sharedInfo.data, sharedInfo.data + sharedInfo.size);
  detail::DeriveKek(kDke1Working, nullptr, NonNull(secret.data), secret.size, info, kek);
}

// The size is fixed, so it is checked before NationalUnwrap reads the octets. A false result from
// the unwrap, as with a wrong kek, becomes E_BAD_VALUE too.
uint32_t UnwrapNationalKey(const uint8_t* kek, OctetView wrapped, uint8_t* cek) {
  if (!kek || !cek || !wrapped.data) return qvx::E_INVALID_ARG;
  if (wrapped.size != kNationalWrappedOctets) return qvx::E_BAD_VALUE;
  return NationalUnwrap(BoxFromWorking(kDke1Working), kek, wrapped.data, cek) ? qvx::E_OK : qvx::E_BAD_VALUE;
}

// No pointer is checked and nothing is reported here, so the caller must pass valid buffers of the
// full sizes.
void WrapNationalKey(const uint8_t* kek, const uint8_t* cek, const uint8_t* iv, uint8_t* wrapped) {
  NationalWrap(BoxFromWorking(kDke1Working), kek, cek, iv, wrapped);
}

// Decrypts data in place; CFB needs no padding, so the length does not change. CFB also carries no
// check value: E_OK says that the arguments fitted, not that the key was the right one.
uint32_t DecryptCfbContent(const uint8_t* cek, OctetView iv, OctetView dke, uint8_t* data, size_t length) {
  if (!cek || !iv.data || (!data && length != 0)) return qvx::E_INVALID_ARG;
  // The iv is one 8-octet cipher block and a box on the wire takes 64 octets. A null dke selects
  // DKE1, but a dke that is present and empty has size 0 and is refused.
  if (iv.size != 8 || (dke.data && dke.size != 64)) return qvx::E_BAD_VALUE;
  Gost28147 cipher(dke.data ? BoxFromWire(dke.data) : BoxFromWorking(kDke1Working), cek);
  cipher.DecryptCfb(iv.data, data, data, length);
  return qvx::E_OK;
}

// Extracts the fields used to identify a holder and its key; the certificate's signature is not
// verified. out is reset first, so nothing from an earlier call survives a failure.
uint32_t ReadCertificate(OctetView der, CertificateFields* out) {
  if (!der.data || !out) return qvx::E_INVALID_ARG;
  *out = CertificateFields();
  DerReader top(der.data, der.size);
  Tlv certificate, tbs, version, serial, signature, issuer, validity, subject, spki, algorithm, bits;
  if (!top.Expect(kTagSequence, &certificate)) return qvx::E_BAD_VALUE;
  DerReader c(certificate);
  if (!c.Expect(kTagSequence, &tbs)) return qvx::E_BAD_VALUE;
  DerReader t(tbs);
  // The version is absent in version 1 certificates, so its result is ignored.
  t.Optional(ContextConstructed(0), &version);
  // These fields are positional and must be read in this order, even those whose values go unused.
  // What follows the key, such as extensions, is left unread, which is why t is not tested for its
  // end.
  if (!t.Expect(kTagInteger, &serial) || !t.Expect(kTagSequence, &signature) || !t.Expect(kTagSequence, &issuer) ||
      !t.Expect(kTagSequence, &validity) || !t.Expect(kTagSequence, &subject) || !t.Expect(kTagSequence, &spki)) {
    return qvx::E_BAD_VALUE;
  }
  DerReader s(spki);
  Tlv oid, parameters;
  if (!s.Expect(kTagSequence, &algorithm) || !s.Expect(kTagBitString, &bits) || !s.AtEnd() ||
      !ReadAlgorithm(algorithm, &oid, &parameters)) {
    return qvx::E_BAD_VALUE;
  }
  // Serial as contents and issuer as whole DER: the same forms ReadIssuerSerial stores, so both
  // can be passed to UnwrapEnvelopeKey as the own identity and compare octet by octet.
  out->serial = ViewOf(serial);
  out->issuer = WholeOf(issuer);
  out->subject = WholeOf(subject);
  out->keyAlgorithm = OidText(oid);
  if (parameters.tag != 0) out->keyParameters = WholeOf(parameters);
  // DSTU 4145 keys wrap the point in an OCTET STRING; other algorithms keep the raw bits.
  if (!PointInBitString(bits, &out->publicKey) && bits.length > 0) {
    // The length is at least 1 here, so dropping the unused-bits octet can't wrap around. An empty
    // BIT STRING leaves publicKey as it was reset.
    out->publicKey = OctetView(bits.content + 1, bits.length - 1);
  }
  return qvx::E_OK;
}

// Reads the structure without decrypting anything. out is filled as the parse advances, so after
// an error it may hold part of a message and should not be used.
uint32_t ReadEnvelope(OctetView der, Envelope* out) {
  if (!der.data || !out) return qvx::E_INVALID_ARG;
  *out = Envelope();
  DerReader top(der.data, der.size);
  Tlv outer;
  if (!top.Expect(kTagSequence, &outer)) return qvx::E_BAD_VALUE;
  Tlv enveloped = outer;
  // Both a ContentInfo and a bare EnvelopedData are accepted. Their first inner element tells them
  // apart: an OID in the former, the version INTEGER in the latter. The probe only peeks, and
  // enveloped keeps pointing at outer unless a wrapper is found.
  DerReader probe(outer);
  uint8_t first;
  if (probe.PeekTag(&first) && first == kTagOid) {  // ContentInfo
    Tlv type, explicitContent;
    if (!probe.Expect(kTagOid, &type) || !OidIs(type, kEnvelopedDataOid) ||
        !probe.Expect(ContextConstructed(0), &explicitContent) || !probe.AtEnd()) {
      return qvx::E_BAD_VALUE;
    }
    DerReader inner(explicitContent);
    if (!inner.Expect(kTagSequence, &enveloped) || !inner.AtEnd()) return qvx::E_BAD_VALUE;
  }
  DerReader e(enveloped);
  Tlv version, originatorInfo, recipients, content, attributes;
  if (!e.Expect(kTagInteger, &version) || !SmallUnsigned(version, &out->version)) return qvx::E_BAD_VALUE;
  // The originator info here and the attributes below are stepped over only so that the elements
  // after them, and the end test, line up.
  e.Optional(ContextConstructed(0), &originatorInfo);
  if (!e.Expect(kTagSet, &recipients) || !e.Expect(kTagSequence, &content)) return qvx::E_BAD_VALUE;
  e.Optional(ContextConstructed(1), &attributes);
  if (!e.AtEnd()) return qvx::E_BAD_VALUE;

  DerReader r(recipients);
  while (!r.AtEnd()) {
    Tlv entry;
    if (!r.Next(&entry)) return qvx::E_BAD_VALUE;
    // [1] marks a key agreement entry. Other kinds are counted and not parsed, so a message
    // addressed in several ways can still be read.
    if (entry.tag != ContextConstructed(1)) {
      ++out->otherRecipients;
      continue;
    }
    EnvelopeRecipient recipient;
    if (!ReadRecipient(entry, &recipient)) return qvx::E_BAD_VALUE;
    out->recipients.push_back(recipient);
  }

  DerReader c(content);
  Tlv type, algorithm, oid, parameters, encrypted;
  if (!c.Expect(kTagOid, &type) || !c.Expect(kTagSequence, &algorithm) ||
      !ReadAlgorithm(algorithm, &oid, &parameters)) {
    return qvx::E_BAD_VALUE;
  }
  out->contentType = OidText(type);
  out->contentAlgorithm = OidText(oid);
  // A missing iv is no error at this stage; DecryptEnvelope reports it once the content is really
  // wanted.
  if (parameters.tag == kTagSequence) {  // { iv OCTET STRING, dke OCTET STRING OPTIONAL }
    DerReader p(parameters);
    Tlv iv, dke;
    if (p.Optional(kTagOctetString, &iv)) out->iv = OctetView(NonNull(iv.content), iv.length);
    if (p.Optional(kTagOctetString, &dke)) out->dke = OctetView(NonNull(dke.content), dke.length);
  }
  // Content may also be left out entirely. The read then succeeds with encryptedContent unset, and
  // DecryptEnvelope answers E_ABSENT.
  if (c.Optional(ContextTag(0), &encrypted)) {
    out->encryptedContent = OctetView(NonNull(encrypted.content), encrypted.length);
  } else if (c.Optional(ContextConstructed(0), &encrypted)) {
    return qvx::E_NOT_SUPPORTED;  // a constructed (BER) content is not read
  }
  return c.AtEnd() ? qvx::E_OK : qvx::E_BAD_VALUE;
}

// Finds the key entry for the own issuer and serial, then runs agreement, derivation and unwrap in
// turn. originatorPoint is needed only when the message does not carry the point itself. cek needs
// kContentEncryptionKeyOctets octets.
uint32_t UnwrapEnvelopeKey(const Envelope& envelope, const SigningKey& key, OctetView ownIssuer, OctetView ownSerial,
                           OctetView originatorPoint, uint8_t* cek) {
  if (!cek || !ownIssuer.data || !ownSerial.data) return qvx::E_INVALID_ARG;
  const EnvelopeRecipient* entry = nullptr;
  const EnvelopeKey* found = nullptr;
  for (const EnvelopeRecipient& recipient : envelope.recipients) {
    for (const EnvelopeKey& k : recipient.keys) {
      // The first match wins, since found blocks later ones. The issuer.data test skips keys that
      // were stored without an identity.
      if (!found && k.issuer.data && Same(k.issuer, ownIssuer) && Same(k.serial, ownSerial)) {
        entry = &recipient;
        found = &k;
      }
    }
  }
  if (!found) return qvx::E_NOT_FOUND;
  if (entry->keyEncryptionAlgorithm != kKeyAgreementOid || entry->keyWrapAlgorithmOid != kKeyWrapOid) {
    return qvx::E_NOT_SUPPORTED;
  }
  const Curve& curve = *KeyAccess::Of(key).ref.curve;
  OctetView point = originatorPoint;
  // A point inside the message takes precedence over the caller's, but only if its named curve
  // agrees with the key's.
  if (entry->originatorPoint.data) {
    if (!OriginatorCurveMatches(entry->originatorKeyAlgorithm, curve)) return qvx::E_BAD_VALUE;
    point = entry->originatorPoint;
  }
  // The message only refers to its originator and the caller gave no point, so the caller has to
  // look one up and try again.
  if (!point.data) return qvx::E_INVALID_ARG;
  // Tested ahead of the agreement, so a wrong size costs no curve arithmetic.
  if (found->encryptedKey.size != kNationalWrappedOctets) return qvx::E_BAD_VALUE;

  uint8_t secret[kMaxAgreementSecretOctets], kek[kKekOctets];
  size_t secretLength = 0;
  uint32_t rc = AgreementSecret(key, point, secret, &secretLength);
  if (rc == qvx::E_OK) {
    const std::vector<uint8_t> info = KdfSharedInfo(entry->keyWrapAlgorithm, entry->ukm);
    DeriveKek(OctetView(secret, secretLength), OctetView(info.data(), info.size()), kek);
    rc = UnwrapNationalKey(kek, found->encryptedKey, cek);
  }
  // Reached on success and failure alike. The earlier returns all come before these buffers exist.
  WipeObject(secret);
  WipeObject(kek);
  return rc;
}

// Unwraps the content key and decrypts a copy of the content. On any error *content keeps what it
// held before.
uint32_t DecryptEnvelope(const Envelope& envelope, const SigningKey& key, OctetView ownIssuer, OctetView ownSerial,
                         OctetView originatorPoint, std::vector<uint8_t>* content) {
  if (!content) return qvx::E_INVALID_ARG;
  uint8_t cek[kContentEncryptionKeyOctets];
  uint32_t rc = UnwrapEnvelopeKey(envelope, key, ownIssuer, ownSerial, originatorPoint, cek);
  // Each check runs only while rc is still E_OK, so the first failure is the one returned and
  // control still reaches the wipe of cek.
  if (rc == qvx::E_OK && envelope.contentAlgorithm != kCfbOid) rc = qvx::E_NOT_SUPPORTED;
  if (rc == qvx::E_OK && !envelope.encryptedContent.data) rc = qvx::E_ABSENT;
  if (rc == qvx::E_OK && !envelope.iv.data) rc = qvx::E_BAD_VALUE;
  if (rc == qvx::E_OK) {
    // The envelope is const and the cipher works in place, hence the copy.
    std::vector<uint8_t> plain(envelope.encryptedContent.data,
                               envelope.encryptedContent.data + envelope.encryptedContent.size);
    rc = DecryptCfbContent(cek, envelope.iv, envelope.dke, plain.data(), plain.size());
    if (rc == qvx::E_OK) content->swap(plain);
  }
  WipeObject(cek);
  return rc;
}

}  // namespace qvx_host
