// Keys the library hands to the host through ISigningKey, and public records.
#include <string.h>

#include "dstu4145.h"
#include "gost28147.h"
#include "host_records.h"
#include "key_state.h"
#include "quorvex/ids.h"
#include "quorvex/result.h"
#include "quorvex/types.h"
#include "random.h"
#include "qvx_host/reference_host.h"
#include "wipe.h"

namespace qvx_host {

using namespace detail;

CurveChoice CurveChoice::Named(int32_t basis, int32_t index) {
  CurveChoice choice;
  choice.named = true;
  choice.basis = basis;
  choice.index = index;
  return choice;
}

// Both records are only noted here; ResolveCurve later rejects a null one and builds the curve.
CurveChoice CurveChoice::Explicit(const uint8_t* curveParams, const uint8_t* pointAndOrder) {
  CurveChoice choice;
  choice.named = false;
  choice.curveParams = curveParams;
  choice.pointAndOrder = pointAndOrder;
  return choice;
}

namespace {

// Lets a factory report a code and return null in one statement; callers may pass a null result.
std::unique_ptr<SigningKey> Refuse(uint32_t* result, uint32_t code) {
  if (result) *result = code;
  return nullptr;
}

// Everything but the key material itself.
SigningKey::State* NewState(const CurveChoice& choice, const KeyOptions& options, uint32_t* rc) {
  // Held by a unique_ptr so that the early returns below free the state.
  std::unique_ptr<SigningKey::State> state(new SigningKey::State());
  *rc = ResolveCurve(choice, &state->ref);
  if (*rc != qvx::E_OK) return nullptr;
  memcpy(state->digestParameters, options.digestParameters ? options.digestParameters : kDke1Working,
         qvx::PARAMETERS_SIZE);
  const Curve& c = *state->ref.curve;
  // The default component width follows the field degree or the order's bit length, as the options
  // ask.
  state->bitLength = static_cast<uint32_t>(options.width == SignatureWidth::kFieldBits ? c.field.degree() : c.orderBits);
  // Zero means no override. Otherwise the width must hold any value below the order, and may not
  // exceed half of the largest signature, because a signature carries two components of equal
  // size.
  if (options.bitLength != 0) {
    if (options.bitLength < static_cast<uint32_t>(c.orderBits) || options.bitLength > 8 * kMaxSignatureOctets / 2) {
      *rc = qvx::E_INVALID_ARG;
      return nullptr;
    }
    state->bitLength = options.bitLength;
  }
  // Ownership passes to the caller, which puts the pointer straight into its own unique_ptr.
  return state.release();
}

// A private key's public point, derived once and kept compressed beside the scalar.
void KeepPublicOfPrivate(SigningKey::State* state) {
  // state->d must already be in 1..n-1; both callers check that before coming here.
  const Curve& c = *state->ref.curve;
  Point q;
  PublicFromPrivate(c, state->d, &q);
  Compress(c, q, state->point, sizeof state->point);
  state->hasPrivate = true;
}

}  // namespace

// Builds the state first, because the range check on d needs the resolved curve's order. The
// scalar is read directly into the state, so the refusal paths wipe it through State's destructor.
std::unique_ptr<SigningKey> SigningKey::FromPrivate(const CurveChoice& curve, const uint8_t* d, size_t length,
                                                    const KeyOptions& options, uint32_t* result) {
  if (!d || length == 0) return Refuse(result, qvx::E_INVALID_ARG);
  uint32_t rc;
  std::unique_ptr<State> state(NewState(curve, options, &rc));
  if (!state) return Refuse(result, rc);
  const Curve& c = *state->ref.curve;
  // Zero and values of n or more are refused, not reduced. The conversion comes first, since the
  // other tests read the number it produces.
  if (!NatFromOctets(&state->d, d, length) || NatIsZero(state->d) || !NatLess(state->d, c.n)) {
    return Refuse(result, qvx::E_BAD_VALUE);
  }
  KeepPublicOfPrivate(state.get());
  if (result) *result = qvx::E_OK;
  return std::unique_ptr<SigningKey>(new SigningKey(state.release()));
}

std::unique_ptr<SigningKey> SigningKey::Generate(const CurveChoice& curve, const KeyOptions& options,
                                                 uint32_t* result) {
  uint32_t rc;
  std::unique_ptr<State> state(NewState(curve, options, &rc));
  if (!state) return Refuse(result, rc);
  const Curve& c = *state->ref.curve;
  int bits = NatBitLength(c.n);
  uint8_t octets[kKeyPublicSize] = {};
  // Rounds up to whole octets: a 163-bit order needs 21 octets, or 168 bits, and NatTruncate then
  // drops the 5 surplus bits.
  size_t length = static_cast<size_t>((bits + 7) / 8);
  // Rejection sampling: candidates of n's bit length until one lies in 1..n-1.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // A failure of the random source leaves the loop, so it ends in the same wipe and
    // E_HOST_FAILED as running out of attempts.
    if (!SystemRandom(octets, length)) break;
    if (!NatFromOctets(&state->d, octets, length)) break;
    NatTruncate(&state->d, bits);
    // n has its top bit set at this length, so about half or more of the candidates pass. Reducing
    // modulo n instead would favour small scalars.
    if (!NatIsZero(state->d) && NatLess(state->d, c.n)) {
      WipeObject(octets);
      KeepPublicOfPrivate(state.get());
      if (result) *result = qvx::E_OK;
      return std::unique_ptr<SigningKey>(new SigningKey(state.release()));
    }
  }
  WipeObject(octets);
  return Refuse(result, qvx::E_HOST_FAILED);
}

// The state's hasPrivate keeps its default of false, so records made from this key carry no
// scalar.
std::unique_ptr<SigningKey> SigningKey::FromPublic(const CurveChoice& curve, const uint8_t* point, size_t length,
                                                   const KeyOptions& options, uint32_t* result) {
  if (!point || length == 0) return Refuse(result, qvx::E_INVALID_ARG);
  uint32_t rc;
  std::unique_ptr<State> state(NewState(curve, options, &rc));
  if (!state) return Refuse(result, rc);
  const Curve& c = *state->ref.curve;
  Point q;
  if (!Decompress(c, point, length, &q)) return Refuse(result, qvx::E_BAD_VALUE);
  // Compressing the decoded point again, not copying the caller's octets, fills the whole
  // fixed-size buffer whatever length was passed in.
  Compress(c, q, state->point, sizeof state->point);
  if (result) *result = qvx::E_OK;
  return std::unique_ptr<SigningKey>(new SigningKey(state.release()));
}

// The same table NewState copies when the options name no digest parameters.
const uint8_t* Dke1WorkingForm() { return kDke1Working; }

// Takes ownership of state; the destructor deletes it, and State's own destructor wipes the
// private scalar.
SigningKey::SigningKey(State* state) : state_(state) {}

SigningKey::~SigningKey() { delete state_; }

uint32_t SigningKey::GetPublicRecord(uint8_t* out) const {
  if (!out) return qvx::E_INVALID_ARG;
  memset(out, 0, qvx::PUBLIC_RECORD_SIZE);
  // Only the field's octet length is copied; the rest of the record stays zero from the memset.
  memcpy(out, state_->point, static_cast<size_t>(state_->ref.curve->field.octets()));
  return qvx::E_OK;
}

uint32_t SigningKey::CheckSignatureValue(const uint8_t* signature, size_t length, size_t* componentOctets) const {
  if (!signature && length != 0) return qvx::E_INVALID_ARG;
  Nat r, s;
  if (!ReadSignatureValue(*state_->ref.curve, signature, length, &r, &s)) return qvx::E_BAD_VALUE;
  // r and s take half of the value each, so 64 octets give 32. On failure componentOctets is not
  // written.
  if (componentOctets) *componentOctets = length / 2;
  return qvx::E_OK;
}

// Uses only the public point, so it works for keys with or without a private scalar. digest must
// hold qvx::DIGEST_SIZE octets. An unreadable signature and one that does not verify give the same
// code.
uint32_t SigningKey::VerifyDigest(const uint8_t* digest, const uint8_t* signature, size_t length) const {
  if (!digest || (!signature && length != 0)) return qvx::E_INVALID_ARG;
  const Curve& c = *state_->ref.curve;
  Nat r, s;
  Point q;
  if (!ReadSignatureValue(c, signature, length, &r, &s) || !Decompress(c, state_->point, sizeof state_->point, &q)) {
    return qvx::E_BAD_VALUE;
  }
  Fe h;
  HashToField(c, digest, qvx::DIGEST_SIZE, &h);
  return detail::Verify(c, q, h, r, s) ? qvx::E_OK : qvx::E_BAD_VALUE;
}

// The object is owned through the unique_ptr its factory returned, not by counting. AddRef and
// Release change nothing, so an interface pointer is valid only while that owner lives.
uint32_t QVX_CALL SigningKey::AddRef() { return 1; }

uint32_t QVX_CALL SigningKey::Release() { return 1; }

// Answers IID_UNKNOWN alone; for other ids out is set to null before E_NO_INTERFACE is returned.
uint32_t QVX_CALL SigningKey::QueryInterface(uint32_t iid, void** out) {
  if (!out) return qvx::E_INVALID_ARG;
  *out = iid == qvx::IID_UNKNOWN ? this : nullptr;
  return *out ? qvx::E_OK : qvx::E_NO_INTERFACE;
}

// The key's box serves the content cipher and the agreement's digest and wrap alike.
uint32_t QVX_CALL SigningKey::GetCipherRecords(uint8_t* domain, uint8_t* key, uint8_t* cipherParameters,
                                               uint8_t* agreementParameters) {
  if (!domain || !key || !cipherParameters || !agreementParameters) return qvx::E_INVALID_ARG;
  // GetKeyRecords insists on a third buffer, so this one takes the copy that is not passed on. Its
  // result needs no check: null arguments are its one failure, and they are ruled out above.
  uint8_t hash[qvx::PARAMETERS_SIZE];
  GetKeyRecords(domain, key, hash);
  memcpy(cipherParameters, state_->digestParameters, qvx::PARAMETERS_SIZE);
  memcpy(agreementParameters, state_->digestParameters, qvx::PARAMETERS_SIZE);
  return qvx::E_OK;
}

// Every key of this host is a polynomial-basis key.
uint32_t QVX_CALL SigningKey::GetKind(int32_t* outKind) {
  if (!outKind) return qvx::E_INVALID_ARG;
  *outKind = 1;
  return qvx::E_OK;
}

uint32_t QVX_CALL SigningKey::GetKeyRecords(uint8_t* domain, uint8_t* key, uint8_t* hashParameters) {
  if (!domain || !key || !hashParameters) return qvx::E_INVALID_ARG;
  WriteDomain(state_->ref, domain);
  // Clearing first matters for a public-only key: its private area then reads as zeros, and the
  // flags say that no scalar is present.
  memset(key, 0, qvx::KEY_RECORD_SIZE);
  key[0] = 'Q';
  key[1] = 'K';
  key[2] = kRecordVersion;
  key[kKeyFlagsOffset] = static_cast<uint8_t>(kKeyHasPublic | (state_->hasPrivate ? kKeyHasPrivate : 0));
  if (state_->hasPrivate) NatToOctets(state_->d, key + kKeyPrivateOffset, kKeyPrivateSize);
  memcpy(key + kKeyPublicOffset, state_->point, kKeyPublicSize);
  // Stored in the machine's own octet order, which ReadKey relies on when it loads the field with
  // LoadNative32.
  StoreNative32(key + kKeyBitLengthOffset, state_->bitLength);
  memcpy(hashParameters, state_->digestParameters, qvx::PARAMETERS_SIZE);
  return qvx::E_OK;
}

// Makes the record from a curve and a point without creating a key object. An explicit curve is
// still registered on the way, through ResolveCurve.
uint32_t MakePublicRecord(const CurveChoice& curve, const uint8_t* point, size_t length, uint8_t* out) {
  if (!point || length == 0 || !out) return qvx::E_INVALID_ARG;
  CurveRef ref;
  uint32_t rc = ResolveCurve(curve, &ref);
  if (rc != qvx::E_OK) return rc;
  Point q;
  if (!Decompress(*ref.curve, point, length, &q)) return qvx::E_BAD_VALUE;
  // The full record size is passed as the output length. out is first touched here, so the
  // refusals above leave it unchanged.
  Compress(*ref.curve, q, out, qvx::PUBLIC_RECORD_SIZE);
  return qvx::E_OK;
}

}  // namespace qvx_host
