// PKCS #12 files: the MAC, shrouded key bags, and keys of the PKCS #8 keys inside.
#include "qvx_host/pkcs12.h"

#include <string.h>

#include "curves.h"
#include "der.h"
#include "gost28147.h"
#include "kdf.h"
#include "quorvex/result.h"
#include "quorvex/types.h"
#include "text.h"
#include "wipe.h"

namespace qvx_host {

using namespace detail;

namespace {

constexpr char kDataOid[] = "1.2.840.113549.1.7.1";
constexpr char kEncryptedDataOid[] = "1.2.840.113549.1.7.6";
constexpr char kKeyBagOid[] = "1.2.840.113549.1.12.10.1.1";
constexpr char kShroudedKeyBagOid[] = "1.2.840.113549.1.12.10.1.2";
constexpr char kLocalKeyIdOid[] = "1.2.840.113549.1.9.21";
constexpr char kPbes2Oid[] = "1.2.840.113549.1.5.13";
constexpr char kPbkdf2Oid[] = "1.2.840.113549.1.5.12";
constexpr char kHmacGost34311Oid[] = "1.2.804.2.1.1.1.1.1.2";
constexpr char kCfbOid[] = "1.2.804.2.1.1.1.1.1.1.3";
constexpr char kGost34311Oid[] = "1.2.804.2.1.1.1.1.2.1";
constexpr char kDstu4145Oid[] = "1.2.804.2.1.1.1.1.3.1.1";
constexpr char kNamedCurvePrefix[] = "1.2.804.2.1.1.1.1.3.1.1.2.";

// More iterations than this are refused rather than run for minutes.
constexpr uint32_t kMaxIterations = 1000000;
// Both the key length assumed when PBES2 parameters leave it out and the only one accepted when
// they state it.
constexpr uint32_t kCipherKeyOctets = 32;

const uint8_t kEmpty[1] = {0};
const uint8_t* NonNull(const uint8_t* p) { return p ? p : kEmpty; }

// The OCTET STRING in a ContentInfo of type data: [0] EXPLICIT OCTET STRING.
bool DataContent(const Tlv& contentInfo, Tlv* octets, bool* isData) {
  DerReader r(contentInfo);
  Tlv type, content;
  if (!r.Expect(kTagOid, &type)) return false;
  *isData = OidIs(type, kDataOid);
  // For another type it is enough that some content follows. octets is then left untouched, so
  // callers must look at isData before using it.
  if (!*isData) return r.Next(&content);
  if (!r.Expect(ContextConstructed(0), &content) || !r.AtEnd()) return false;
  DerReader c(content);
  return c.Expect(kTagOctetString, octets) && c.AtEnd();
}

// A PrivateKeyInfo laid out as RFC 5208 says, filling exactly its octets.
bool WellFormedPrivateKeyInfo(const uint8_t* data, size_t length) {
  DerReader top(data, length);
  Tlv info, version, algorithm, key, extra;
  if (!top.Expect(kTagSequence, &info) || !top.AtEnd()) return false;
  DerReader r(info);
  if (!r.Expect(kTagInteger, &version) || !r.Expect(kTagSequence, &algorithm) || !r.Expect(kTagOctetString, &key)) {
    return false;
  }
  // Attributes and a [1] element may follow the key. They are stepped over so that the end test
  // fails only on something unexpected.
  r.Optional(ContextConstructed(0), &extra);
  r.Optional(ContextTag(1), &extra);
  return r.AtEnd();
}

// Recomputes the MAC over the contents of the authSafe OCTET STRING, without its tag and length. A
// wrong password and altered content look the same here: both give E_BAD_VALUE.
uint32_t CheckMac(const Tlv& macData, const Tlv& authenticatedSafe, OctetView password) {
  DerReader r(macData);
  Tlv digestInfo, salt, iterations, algorithm, digest, oid, parameters;
  // The iteration count may be left out of the encoding and then stands for 1.
  uint32_t count = 1;
  if (!r.Expect(kTagSequence, &digestInfo) || !r.Expect(kTagOctetString, &salt)) return qvx::E_BAD_VALUE;
  if (r.Optional(kTagInteger, &iterations) && !SmallUnsigned(iterations, &count)) return qvx::E_BAD_VALUE;
  if (!r.AtEnd()) return qvx::E_BAD_VALUE;
  DerReader d(digestInfo);
  if (!d.Expect(kTagSequence, &algorithm) || !d.Expect(kTagOctetString, &digest) || !d.AtEnd() ||
      !ReadAlgorithm(algorithm, &oid, &parameters)) {
    return qvx::E_BAD_VALUE;
  }
  if (!OidIs(oid, kGost34311Oid)) return qvx::E_NOT_SUPPORTED;
  // The count comes from the file, so it is bounded before any derivation starts.
  if (count == 0 || count > kMaxIterations) return qvx::E_NOT_SUPPORTED;
  // SameOctets below reads kHashOctets octets of the digest, so a shorter one must not get that
  // far.
  if (digest.length != kHashOctets) return qvx::E_BAD_VALUE;
  uint8_t key[kHashOctets], mac[kHashOctets];
  // Id 3 selects the MAC key in the PKCS #12 derivation. This path turns the password into a
  // BMPString, while DecryptPbes2 uses its octets as given.
  uint32_t rc = Pkcs12DeriveKey(3, password, OctetView(NonNull(salt.content), salt.length), count, key, sizeof key);
  if (rc == qvx::E_OK) {
    Hmac(kDke1Working, nullptr, key, sizeof key, authenticatedSafe.content, authenticatedSafe.length, mac);
    if (!SameOctets(mac, digest.content, sizeof mac)) rc = qvx::E_BAD_VALUE;
  }
  WipeObject(key);
  return rc;
}

// One SafeBag: key bags go to out, other bags are counted.
uint32_t ReadBag(const Tlv& bag, OctetView password, Pkcs12Contents* out) {
  DerReader r(bag);
  Tlv id, value, attributes;
  if (!r.Expect(kTagOid, &id) || !r.Expect(ContextConstructed(0), &value)) return qvx::E_BAD_VALUE;
  r.Optional(kTagSet, &attributes);
  if (!r.AtEnd()) return qvx::E_BAD_VALUE;
  const bool shrouded = OidIs(id, kShroudedKeyBagOid);
  // Certificates and other bags end here, before their attributes or value are examined.
  if (!shrouded && !OidIs(id, kKeyBagOid)) {
    ++out->otherBags;
    return qvx::E_OK;
  }
  Pkcs12Key key;
  if (attributes.tag == kTagSet) {
    DerReader a(attributes);
    // Only localKeyId is kept, from the first value in its set. Other attributes are skipped, and
    // so is a localKeyId whose first value is not an OCTET STRING. If the attribute is repeated,
    // the last one stands.
    while (!a.AtEnd()) {
      Tlv attribute, type, values, first;
      if (!a.Expect(kTagSequence, &attribute)) return qvx::E_BAD_VALUE;
      DerReader t(attribute);
      if (!t.Expect(kTagOid, &type) || !t.Expect(kTagSet, &values)) return qvx::E_BAD_VALUE;
      DerReader v(values);
      if (OidIs(type, kLocalKeyIdOid) && v.Expect(kTagOctetString, &first)) {
        key.localKeyId.assign(first.content, first.content + first.length);
      }
    }
  }
  DerReader v(value);
  Tlv content;
  if (!v.Expect(kTagSequence, &content) || !v.AtEnd()) return qvx::E_BAD_VALUE;
  if (shrouded) {
    DerReader e(content);
    Tlv algorithm, encrypted;
    if (!e.Expect(kTagSequence, &algorithm) || !e.Expect(kTagOctetString, &encrypted) || !e.AtEnd()) {
      return qvx::E_BAD_VALUE;
    }
    // DecryptPbes2 parses the AlgorithmIdentifier itself, so it gets the whole element with its
    // header.
    uint32_t rc = DecryptPbes2(OctetView(algorithm.whole, algorithm.wholeLength), password,
                               OctetView(NonNull(encrypted.content), encrypted.length), &key.privateKeyInfo);
    if (rc != qvx::E_OK) return rc;
  } else {
    // An unshrouded bag holds the PrivateKeyInfo directly. Taking the whole element, header
    // included, gives the same form as the decrypted octets of a shrouded one.
    key.privateKeyInfo = SecretBytes(content.whole, content.wholeLength);
  }
  // Without a MAC, a wrong password shows only here: its "key" is not a PrivateKeyInfo.
  if (!WellFormedPrivateKeyInfo(key.privateKeyInfo.data(), key.privateKeyInfo.size())) return qvx::E_BAD_VALUE;
  out->keys.push_back(std::move(key));
  return qvx::E_OK;
}

// DSTU 4145 parameters { namedCurve OID | ECBinary, dke OPTIONAL } as a curve choice (records
// filled for an explicit curve) and a working-form box.
uint32_t ReadKeyParameters(const Tlv& parameters, CurveChoice* choice, uint8_t* params, uint8_t* pointAndOrder,
                           uint8_t* box) {
  if (parameters.tag != kTagSequence) return qvx::E_BAD_VALUE;
  DerReader r(parameters);
  Tlv definition, dke;
  if (!r.Next(&definition)) return qvx::E_BAD_VALUE;
  // DKE1 is the default box; a dke in the parameters replaces it below, converted from the wire
  // form to the working form.
  memcpy(box, kDke1Working, qvx::SBOX_SIZE);
  if (r.Optional(kTagOctetString, &dke)) {
    if (dke.length != qvx::SBOX_SIZE) return qvx::E_BAD_VALUE;
    BoxToWorking(BoxFromWire(dke.content), box);
  }
  if (!r.AtEnd()) return qvx::E_BAD_VALUE;
  if (definition.tag == kTagOid) {
    const std::string text = OidText(definition);
    const size_t prefix = sizeof kNamedCurvePrefix - 1;
    // Exactly one character may follow the prefix: a suffix of "6" selects index 6, while "10" is
    // refused.
    if (text.compare(0, prefix, kNamedCurvePrefix) != 0 || text.size() != prefix + 1) return qvx::E_NOT_SUPPORTED;
    *choice = CurveChoice::Named(1, text[prefix] - '0');
    return qvx::E_OK;
  }
  if (definition.tag != kTagSequence) return qvx::E_BAD_VALUE;
  // ECBinary { [0] version DEFAULT 0, f { m, trinomial k | pentanomial { k, j, l } }, a, b, n, bp }
  DerReader e(definition);
  Tlv version, field, a, b, n, bp, m, polynomial;
  // The version is skipped without looking at its value.
  e.Optional(ContextConstructed(0), &version);
  if (!e.Expect(kTagSequence, &field) || !e.Expect(kTagInteger, &a) || !e.Expect(kTagOctetString, &b) ||
      !e.Expect(kTagInteger, &n) || !e.Expect(kTagOctetString, &bp) || !e.AtEnd()) {
    return qvx::E_BAD_VALUE;
  }
  DerReader f(field);
  uint32_t mv = 0, av = 0, k[3] = {};
  if (!f.Expect(kTagInteger, &m) || !SmallUnsigned(m, &mv) || !SmallUnsigned(a, &av)) return qvx::E_BAD_VALUE;
  if (f.AtEnd()) return qvx::E_NOT_SUPPORTED;  // no polynomial: optimal normal basis
  if (!f.Next(&polynomial) || !f.AtEnd()) return qvx::E_BAD_VALUE;
  // A trinomial fills k[0] alone, and k[1] and k[2] stay 0. A pentanomial fills all three.
  if (polynomial.tag == kTagInteger) {
    if (!SmallUnsigned(polynomial, &k[0])) return qvx::E_BAD_VALUE;
  } else if (polynomial.tag == kTagSequence) {
    DerReader p(polynomial);
    Tlv kt, jt, lt;
    if (!p.Expect(kTagInteger, &kt) || !p.Expect(kTagInteger, &jt) || !p.Expect(kTagInteger, &lt) || !p.AtEnd() ||
        !SmallUnsigned(kt, &k[0]) || !SmallUnsigned(jt, &k[1]) || !SmallUnsigned(lt, &k[2])) {
      return qvx::E_BAD_VALUE;
    }
  } else {
    return qvx::E_BAD_VALUE;
  }
  const uint8_t* order;
  size_t orderLength;
  // These limits keep the copies below inside the records: b has the 76 octets from 4 to 79 of
  // params, bp has octets 0 to 75 of pointAndOrder, and the order has 76 octets from 76 on.
  if (mv > static_cast<uint32_t>(kMaxFieldDegree) || b.length > 76 || bp.length > 76 ||
      !UnsignedMagnitude(n, &order, &orderLength) || orderLength > 76) {
    return qvx::E_BAD_VALUE;
  }
  // Shorter values are copied to the start of their slots, so the rest has to be zero beforehand.
  memset(params, 0, qvx::CURVE_PARAMS_SIZE);
  memset(pointAndOrder, 0, qvx::CURVE_POINT_AND_ORDER_SIZE);
  const uint32_t fields[] = {av, mv, k[0], k[1], k[2], 2};
  // Where each number goes in params, as four octets with the lowest first. A degree of 257 is
  // written at 80 as 1, 1, 0, 0.
  const size_t offsets[] = {0, 80, 84, 88, 92, 96};
  for (size_t i = 0; i < 6; ++i) {
    for (int j = 0; j < 4; ++j) params[offsets[i] + j] = static_cast<uint8_t>(fields[i] >> (8 * j));
  }
  memcpy(params + 4, b.content, b.length);
  memcpy(pointAndOrder, bp.content, bp.length);
  // A DER INTEGER has its highest octet first and the record its lowest, so the order is reversed:
  // 01 02 03 is stored as 03 02 01.
  for (size_t i = 0; i < orderLength; ++i) pointAndOrder[76 + i] = order[orderLength - 1 - i];
  Curve curve;
  // Building the curve shows whether the records are accepted, and gives the loop below something
  // to compare with.
  const uint32_t rc = CurveFromRecords(params, pointAndOrder, &curve);
  if (rc != qvx::E_OK) return rc;
  *choice = CurveChoice::Explicit(params, pointAndOrder);
  // A named curve written out in full is turned back into its name, so the choice does not depend
  // on how the file spelled the curve.
  for (int i = 0; i < kNamedCurveCount; ++i) {
    const Curve* named = NamedCurve(i);
    if (named && CurvesEqual(*named, curve)) *choice = CurveChoice::Named(1, i);
  }
  return qvx::E_OK;
}

}  // namespace

// Uses the DKE1 box and accepts empty keys and messages, whose null pointers are replaced. mac
// receives kHashOctets octets.
void HmacGost34311(OctetView key, OctetView message, uint8_t* mac) {
  Hmac(kDke1Working, nullptr, NonNull(key.data), key.size, NonNull(message.data), message.size, mac);
}

// A zero count is refused, but kMaxIterations is not applied: that bound is for counts read from
// files, while here the caller chooses.
uint32_t Pbkdf2Gost34311(OctetView password, OctetView salt, uint32_t iterations, uint8_t* out, size_t length) {
  if (iterations == 0 || (!out && length != 0)) return qvx::E_INVALID_ARG;
  Pbkdf2(kDke1Working, nullptr, NonNull(password.data), password.size, NonNull(salt.data), salt.size, iterations,
         out, length);
  return qvx::E_OK;
}

// Converts the UTF-8 password to a BMPString before deriving. A password that can't be converted
// is reported as E_INVALID_ARG, the same as a zero count or a missing output buffer.
uint32_t Pkcs12DeriveKey(uint8_t id, OctetView password, OctetView salt, uint32_t iterations, uint8_t* out,
                         size_t length) {
  SecretBytes bmp;
  if (iterations == 0 || (!out && length != 0) || !Utf8ToBmp(NonNull(password.data), password.size, &bmp)) {
    return qvx::E_INVALID_ARG;
  }
  Pkcs12Derive(kDke1Working, nullptr, id, bmp.data(), bmp.size(), NonNull(salt.data), salt.size, iterations, out,
               length);
  return qvx::E_OK;
}

// Parses and checks the complete scheme before deriving the key, so unsupported parameters cost no
// iterations. out is replaced only on success.
uint32_t DecryptPbes2(OctetView algorithm, OctetView password, OctetView ciphertext, SecretBytes* out) {
  if (!algorithm.data || !out || (!ciphertext.data && ciphertext.size != 0)) return qvx::E_INVALID_ARG;
  DerReader top(algorithm.data, algorithm.size);
  Tlv sequence, scheme, schemeParameters;
  if (!top.Expect(kTagSequence, &sequence) || !top.AtEnd() || !ReadAlgorithm(sequence, &scheme, &schemeParameters)) {
    return qvx::E_BAD_VALUE;
  }
  if (!OidIs(scheme, kPbes2Oid)) return qvx::E_NOT_SUPPORTED;
  // PBES2-params { keyDerivationFunc, encryptionScheme }
  DerReader p(schemeParameters);
  Tlv kdf, kdfOid, kdfParameters, cipher, cipherOid, cipherParameters;
  if (schemeParameters.tag != kTagSequence || !p.Expect(kTagSequence, &kdf) || !p.Expect(kTagSequence, &cipher) ||
      !p.AtEnd() || !ReadAlgorithm(kdf, &kdfOid, &kdfParameters) ||
      !ReadAlgorithm(cipher, &cipherOid, &cipherParameters)) {
    return qvx::E_BAD_VALUE;
  }
  if (!OidIs(kdfOid, kPbkdf2Oid) || !OidIs(cipherOid, kCfbOid)) return qvx::E_NOT_SUPPORTED;
  // PBKDF2-params { salt OCTET STRING, iterationCount, keyLength OPTIONAL, prf (HMAC-SHA-1 by default) }
  DerReader k(kdfParameters);
  Tlv salt, count, keyLength, prf, prfOid, prfParameters;
  uint32_t iterations = 0, length = kCipherKeyOctets;
  if (kdfParameters.tag != kTagSequence || !k.Expect(kTagOctetString, &salt) || !k.Expect(kTagInteger, &count) ||
      !SmallUnsigned(count, &iterations)) {
    return qvx::E_BAD_VALUE;
  }
  if (k.Optional(kTagInteger, &keyLength) && !SmallUnsigned(keyLength, &length)) return qvx::E_BAD_VALUE;
  // An absent prf means HMAC-SHA-1, which is not implemented here, so it gives E_NOT_SUPPORTED.
  // ok() separates that case from broken DER, which is E_BAD_VALUE.
  if (!k.Optional(kTagSequence, &prf) || !k.AtEnd()) return k.ok() ? qvx::E_NOT_SUPPORTED : qvx::E_BAD_VALUE;
  if (!ReadAlgorithm(prf, &prfOid, &prfParameters)) return qvx::E_BAD_VALUE;
  if (!OidIs(prfOid, kHmacGost34311Oid) || length != kCipherKeyOctets) return qvx::E_NOT_SUPPORTED;
  // Bounded before Pbkdf2 runs, because the count comes from the file.
  if (iterations == 0 || iterations > kMaxIterations) return qvx::E_NOT_SUPPORTED;
  // GOST 28147-89 CFB parameters { iv OCTET STRING (8), dke OCTET STRING (64) OPTIONAL }
  DerReader c(cipherParameters);
  Tlv iv, dke;
  if (cipherParameters.tag != kTagSequence || !c.Expect(kTagOctetString, &iv) || iv.length != 8) {
    return qvx::E_BAD_VALUE;
  }
  // Remembered because the choice of box is made only after the key has been derived; without a
  // dke the cipher uses DKE1.
  const bool hasBox = c.Optional(kTagOctetString, &dke);
  if (!c.AtEnd() || (hasBox && dke.length != qvx::SBOX_SIZE)) return qvx::E_BAD_VALUE;

  uint8_t key[kCipherKeyOctets];
  // The derivation always runs with DKE1; a box from the parameters affects only the cipher below.
  Pbkdf2(kDke1Working, nullptr, NonNull(password.data), password.size, NonNull(salt.content), salt.length,
         iterations, key, sizeof key);
  // The ciphertext is copied and decrypted in place. A wrong password still yields E_OK with
  // meaningless octets, which is why ReadBag checks the structure of the result.
  SecretBytes plain(NonNull(ciphertext.data), ciphertext.size);
  Gost28147 gost(hasBox ? BoxFromWire(dke.content) : BoxFromWorking(kDke1Working), key);
  gost.DecryptCfb(iv.content, plain.data(), plain.data(), plain.size());
  WipeObject(key);
  *out = std::move(plain);
  return qvx::E_OK;
}

// Checks the MAC first, then walks the safes and collects keys. Nothing is decrypted from a file
// whose MAC fails.
uint32_t OpenPkcs12(OctetView der, OctetView password, Pkcs12Contents* out) {
  if (!der.data || !out) return qvx::E_INVALID_ARG;
  DerReader top(der.data, der.size);
  Tlv pfx, version, authSafe, macData, safe;
  uint32_t v = 0;
  if (!top.Expect(kTagSequence, &pfx)) return qvx::E_BAD_VALUE;
  DerReader r(pfx);
  if (!r.Expect(kTagInteger, &version) || !SmallUnsigned(version, &v) || v != 3 || !r.Expect(kTagSequence, &authSafe)) {
    return qvx::E_BAD_VALUE;
  }
  // The MAC is optional. Without it, a wrong password is noticed only when a shrouded key is
  // decrypted, and a file with no such key opens under any password that is given.
  const bool hasMac = r.Optional(kTagSequence, &macData);
  bool isData = false;
  if (!r.AtEnd() || !DataContent(authSafe, &safe, &isData)) return qvx::E_BAD_VALUE;
  if (!isData) return qvx::E_NOT_SUPPORTED;  // public-key integrity mode
  if (hasMac) {
    const uint32_t rc = CheckMac(macData, safe, password);
    if (rc != qvx::E_OK) return rc;
  }
  // Results are gathered here and moved to out at the end, so a failure halfway leaves the
  // caller's object unchanged.
  Pkcs12Contents contents;
  // AuthenticatedSafe: SEQUENCE OF ContentInfo, each data (SafeContents) or encrypted.
  DerReader s(safe.content, safe.length);
  Tlv list;
  if (!s.Expect(kTagSequence, &list) || !s.AtEnd()) return qvx::E_BAD_VALUE;
  DerReader items(list);
  while (!items.AtEnd()) {
    Tlv info, bags, type;
    if (!items.Expect(kTagSequence, &info)) return qvx::E_BAD_VALUE;
    if (!DataContent(info, &bags, &isData)) return qvx::E_BAD_VALUE;
    if (!isData) {
      DerReader t(info);
      // Encrypted safes are counted but not opened, so keys inside them are not returned. Any
      // other content type ends the read.
      if (!t.Expect(kTagOid, &type) || !OidIs(type, kEncryptedDataOid)) return qvx::E_NOT_SUPPORTED;
      ++contents.encryptedContents;
      continue;
    }
    // The contents of the OCTET STRING are DER again, one SafeContents that must fill them
    // completely.
    DerReader b(bags.content, bags.length);
    Tlv safeContents;
    if (!b.Expect(kTagSequence, &safeContents) || !b.AtEnd()) return qvx::E_BAD_VALUE;
    DerReader each(safeContents);
    while (!each.AtEnd()) {
      Tlv bag;
      if (!each.Expect(kTagSequence, &bag)) return qvx::E_BAD_VALUE;
      const uint32_t rc = ReadBag(bag, password, &contents);
      // One unreadable key bag fails the whole file, even if earlier bags gave good keys.
      if (rc != qvx::E_OK) return rc;
    }
  }
  *out = std::move(contents);
  return qvx::E_OK;
}

// Builds a signing key from a PKCS #8 structure. A null return comes with the reason in *result,
// and result itself may be null.
std::unique_ptr<SigningKey> KeyFromPrivateKeyInfo(OctetView der, uint32_t* result) {
  // Stands unchanged when the structure test below fails.
  uint32_t rc = qvx::E_BAD_VALUE;
  std::unique_ptr<SigningKey> key;
  if (!der.data) {
    rc = qvx::E_INVALID_ARG;
  } else if (WellFormedPrivateKeyInfo(der.data, der.size)) {
    DerReader top(der.data, der.size);
    Tlv info, version, algorithm, scalar, oid, parameters;
    // These results need no test: WellFormedPrivateKeyInfo has just read the same elements in the
    // same order.
    top.Expect(kTagSequence, &info);
    DerReader r(info);
    r.Expect(kTagInteger, &version);
    r.Expect(kTagSequence, &algorithm);
    r.Expect(kTagOctetString, &scalar);
    CurveChoice choice;
    uint8_t params[qvx::CURVE_PARAMS_SIZE], pointAndOrder[qvx::CURVE_POINT_AND_ORDER_SIZE], box[qvx::SBOX_SIZE];
    if (!ReadAlgorithm(algorithm, &oid, &parameters)) {
      rc = qvx::E_BAD_VALUE;
    } else if (!OidIs(oid, kDstu4145Oid)) {
      rc = qvx::E_NOT_SUPPORTED;  // optimal normal basis or another algorithm
    } else if ((rc = ReadKeyParameters(parameters, &choice, params, pointAndOrder, box)) == qvx::E_OK) {
      KeyOptions options;
      // Only the address of box is stored, so box has to stay alive until FromPrivate returns.
      options.digestParameters = box;
      key = SigningKey::FromPrivate(choice, NonNull(scalar.content), scalar.length, options, &rc);
      if (!key && rc == qvx::E_INVALID_ARG) rc = qvx::E_BAD_VALUE;  // an empty privateKey
    }
  }
  if (result) *result = rc;
  return key;
}

}  // namespace qvx_host
