// DSTU 4145 parameters as a host uses them: factory key 0x1310, standard curves through the
// host's curve view, and the parameters of the real certificates.
#include <cstring>
#include <string>
#include <vector>

#include "support/der_walk.h"
#include "support/fixture.h"
#include "support/test_host.h"

using namespace qvx;
using namespace qvx_test;

namespace {

// Runs a DSTU 4145 parameters object through its two sources of a curve: a basis and index that
// the host resolves, and DER taken from certificates. Encode and Decode borrow the object's
// element interface and release it again, leaving the caller's own reference alone. GetCurve on a
// named curve calls back into the host, so SetHostServices must come first. The certificate test
// decodes parameters, reads them out through the getters and feeds them to a second object whose
// encoding must match.
class Dstu4145Host : public ModuleTest {
 protected:
  IDstu4145Params* NewParams() { return Create<IDstu4145Params>(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS); }
  Bytes Encode(IDstu4145Params* p) {
    IElement* e = nullptr;
    EXPECT_EQ(E_OK, p->QueryInterface(IID_ELEMENT, reinterpret_cast<void**>(&e)));
    Bytes out = EncodeOf(e);
    e->Release();
    return out;
  }
  uint32_t Decode(IDstu4145Params* p, const Bytes& der) {
    IElement* e = nullptr;
    EXPECT_EQ(E_OK, p->QueryInterface(IID_ELEMENT, reinterpret_cast<void**>(&e)));
    uint32_t consumed = 0;
    uint32_t rc = e->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed);
    // A failed decode hands its code back without judging consumed; success must use up the whole
    // input, so trailing bytes count as an error.
    if (rc == E_OK) {
      EXPECT_EQ(der.size(), consumed);
    }
    e->Release();
    return rc;
  }
};

TEST_F(Dstu4145Host, StandardCurvesComeFromTheCurveView) {
  TestHost host;
  // The two buffers hold different patterns, 01 to 64 hex rising and FF to 68 hex falling, so a
  // swapped or shifted copy fails the comparisons below.
  for (int i = 0; i < 100; ++i) host.curveParams[i] = static_cast<uint8_t>(i + 1);
  for (int i = 0; i < 152; ++i) host.curvePointAndOrder[i] = static_cast<uint8_t>(0xFF - i);
  IDstu4145Params* p = NewParams();
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(E_OK, p->SetNamedCurve(1, 6, nullptr));
  CurveParams params;
  CurvePointAndOrder point;
  uint8_t dke[64];

  EXPECT_EQ(E_HOST_FAILED, p->GetCurve(&params, &point, dke)) << "no host services";

  ASSERT_EQ(E_OK, module_->SetHostServices(host.services()));
  ASSERT_EQ(E_OK, p->GetCurve(&params, &point, dke));
  EXPECT_EQ(1, host.curveCalls);
  EXPECT_EQ(1, host.curveBasis);
  EXPECT_EQ(6, host.curveIndex);
  EXPECT_EQ(0, std::memcmp(&params, host.curveParams, 100));
  EXPECT_EQ(0, std::memcmp(&point, host.curvePointAndOrder, 152));
  // SetNamedCurve was given a null box, yet GetCurve still fills the caller's 64 bytes; the first
  // eight are compared.
  EXPECT_EQ(Hex("E4 BA 49 C2 6D D8 F0 AE"), Bytes(dke, dke + 8)) << "the default box";

  ASSERT_EQ(E_OK, p->SetNamedCurve(0, 2, nullptr));
  ASSERT_EQ(E_OK, p->GetCurve(&params, &point, nullptr));
  EXPECT_EQ(0, host.curveBasis);
  EXPECT_EQ(2, host.curveIndex);

  host.curveResult = 0;  // the curve view's failure is zero
  EXPECT_EQ(E_HOST_FAILED, p->GetCurve(&params, &point, dke));
  host.curveResult = 7;  // and any non-zero answer is success
  EXPECT_EQ(E_OK, p->GetCurve(&params, &point, dke));
  EXPECT_EQ(E_INVALID_ARG, p->GetCurve(nullptr, &point, dke));
  p->Release();
}

TEST_F(Dstu4145Host, ParametersOfTheRealCertificates) {
  TestHost host;
  ASSERT_EQ(E_OK, module_->SetHostServices(host.services()));
  int checked = 0, explicitCurves = 0, namedCurves = 0;
  for (const std::string& name : ListShared("fixtures/real/certs", ".der")) {
    der::Certificate c;
    ASSERT_TRUE(der::Parse(ReadShared(name), &c)) << name;
    if (c.keyAlgorithm != "1.2.804.2.1.1.1.1.3.1.1") continue;  // the ECDSA certificate
    ++checked;
    const Bytes& der = c.keyParameters;
    IDstu4145Params* p = NewParams();
    ASSERT_EQ(E_OK, Decode(p, der)) << name;
    EXPECT_EQ(der, Encode(p)) << name;
    // GetCurve returns a box even when the DER carries none. The copy gets null in that case, so
    // that it too is written without one.
    bool hasDke = der::Children(der, der::Root(der)).size() == 2;

    int32_t named = -1;
    ASSERT_EQ(E_OK, p->IsNamedCurve(&named));
    CurveParams params;
    CurvePointAndOrder point;
    uint8_t dke[64];
    ASSERT_EQ(E_OK, p->GetCurve(&params, &point, dke)) << name;
    IDstu4145Params* copy = NewParams();
    if (named) {
      ++namedCurves;
      int32_t basis = -1, index = -1;
      ASSERT_EQ(E_OK, p->GetNamedCurve(&basis, &index, nullptr));
      // The host stub records the last request, so this ties the decoded basis and index to what
      // GetCurve asked for.
      EXPECT_EQ(basis, host.curveBasis) << name;
      EXPECT_EQ(index, host.curveIndex) << name;
      ASSERT_EQ(E_OK, copy->SetNamedCurve(basis, index, hasDke ? dke : nullptr));
    } else {
      ++explicitCurves;
      EXPECT_EQ(2, params.form);
      EXPECT_GT(params.m, 0);
      ASSERT_EQ(E_OK, copy->SetCurve(&params, &point, hasDke ? dke : nullptr)) << name;
    }
    EXPECT_EQ(der, Encode(copy)) << name << ": read and written back";
    copy->Release();
    p->Release();
  }
  // An empty folder would let the loop pass without testing anything; the three counters demand
  // both kinds of curve.
  EXPECT_GT(checked, 0) << "the real certificates were found";
  EXPECT_GT(explicitCurves, 0);
  EXPECT_GT(namedCurves, 0);
}

}  // namespace
