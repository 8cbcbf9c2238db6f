// Online status requests as qvx makes them: RFC 6960 requests whose certificate identifiers
// carry GOST 34.311-95 digests, the digest the national responders use (SHA-1 is not in the
// reference host).
#ifndef QVX_TOOL_OCSP_H
#define QVX_TOOL_OCSP_H

#include <string>

#include "input.h"
#include "qvx_host/reference_host.h"
#include "report.h"
#include "session.h"

namespace qvxtool {

// An unsigned request about certificate (DER) issued by issuer (DER): one CertID with
// hashAlgorithm 1.2.804.2.1.1.1.1.2.1, the digests of the issuer's subject Name and of its
// public key's BIT STRING value (RFC 6960, 4.1.1), taken by the reference host with the box the
// issuer's key parameters carry (DKE 1 when none), the certificate's serial number, and a nonce
// extension of 16 random octets. report gets the fields; *error a one-line reason on failure.
bool MakeStatusRequest(Session& session, const qvx_host::Host& host, const Bytes& issuer, const Bytes& certificate,
                       Bytes* out, Node* report, std::string* error);

// A successful basic response of the issuer (responder by name, its certificate carried) that
// answers request: each certificate identifier asked about reported good, the nonce echoed.
// Signed with the DSTU 4145 key of the issuer through the reference host, over the digest of
// tbsResponseData taken with that key's box.
bool MakeStatusResponse(const qvx_host::Host& host, const Bytes& issuer, qvx_host::SigningKey& issuerKey,
                        const Bytes& request, Bytes* out, std::string* error);

// The host's DSTU 4145 value (r and s, each as long as the key's order) over the GOST 34.311-95
// digest of data taken with the key's own box; false when the host does not sign.
bool SignOctets(const qvx_host::Host& host, qvx_host::SigningKey& key, const Bytes& data, Bytes* value);
// CertID { GOST 34.311-95, issuerNameHash, issuerKeyHash, serialNumber }: the two 32-octet
// digests and the serial number's INTEGER content.
Bytes GostCertId(const uint8_t* nameHash, const uint8_t* keyHash, const Bytes& serial);
// A successful OCSPResponse around a basic response: tbsResponseData data, its DSTU 4145
// signature value and the signer's certificate carried.
Bytes SuccessfulBasicResponse(const Bytes& data, const Bytes& value, const Bytes& signer);

// The fields of a response into report: its status; for a basic response the responder, the
// times, each single response with its certificate status (and revocation time and reason) and
// the certificates carried. E_BAD_VALUE for an encoding that is no response.
uint32_t DescribeStatusResponse(const Bytes& response, Node* report);
// The basic response's signature checked with key (its box digests tbsResponseData): E_OK when
// valid, E_BAD_VALUE when it does not verify or is not laid out as a DSTU 4145 value, E_ABSENT
// for a response with a status alone.
uint32_t CheckStatusSignature(const qvx_host::Host& host, const Bytes& response, qvx_host::SigningKey& key);
// The fields of a request: the certificates asked about (hash algorithm, issuer hashes, serial),
// the nonce and other extensions, the signature and the certificates it carries.
uint32_t DescribeStatusRequest(const Bytes& request, Node* report);

// Whether der is an online status request (0) or response (1) by its shape; -1 for neither.
int StatusMessageKind(const Bytes& der);

}  // namespace qvxtool

#endif
