#!/usr/bin/env python3
"""Checks of the proxy generator: what it writes for each kind of parameter and what it refuses."""
import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = sys.argv.pop(1)


def run(mode, header_text, *extra):
    with tempfile.TemporaryDirectory() as folder:
        header = os.path.join(folder, "Itf.h")
        with open(header, "w") as handle:
            handle.write(header_text)
        output = os.path.join(folder, "out.cpp")
        result = subprocess.run([sys.executable, GENERATOR, mode, "--output", output, "--include-root", folder,
                                 *extra, header], capture_output=True, text=True)
        text = open(output).read() if os.path.exists(output) else ""
        return result.returncode, text, result.stderr


HEADER = """
namespace demo {
struct IPart : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Size(/* [out] */ LONG* size) = 0;
};
DEFINE_INTERFACE_IID(IPart, "00000000-0000-0000-0000-000000000001")
/* [local] */ struct IRaw : public IUnknown {
    virtual ULONG STDMETHODCALLTYPE Peek() = 0;
};
DEFINE_INTERFACE_IID(IRaw, "00000000-0000-0000-0000-000000000003")
struct IWhole : public IPart {
    STDMETHOD(Take)(IPart* part, BSTR name = nullptr) PURE;
    virtual HRESULT STDMETHODCALLTYPE Give(IPart** part) = 0;
    virtual HRESULT STDMETHODCALLTYPE Find(REFIID iid, void** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE Fill(int u_nCount, /* [out, size_is(u_nCount)] */ IPart** parts) = 0;
    virtual HRESULT STDMETHODCALLTYPE Keep(/* [opaque] */ IPart* raw, int values[4]) = 0;
};
DEFINE_INTERFACE_IID(IWhole, "00000000-0000-0000-0000-000000000002")
}
"""


class Generator(unittest.TestCase):
    def test_adapters_follow_the_parameter_kinds(self):
        code, text, error = run("proxies", HEADER)
        self.assertEqual(code, 0, error)
        self.assertIn('#include "Itf.h"', text)
        self.assertIn("InterfaceProxy<::demo::IWhole>", text)
        self.assertNotIn("IRaw_Proxy", text)
        # The base interface's methods come first.
        self.assertLess(text.index("Size(LONG* p0)", text.index("demo_IWhole_Proxy")),
                        text.index("Take(::demo::IPart* p0, BSTR p1)"))
        self.assertIn("InInterface<::demo::IPart> a0(p0);", text)
        self.assertIn("OutInterface<::demo::IPart> a0(p0);", text)
        self.assertIn("OutInterfaceIid a1(p0, p1);", text)
        self.assertIn("OutInterfaceArray<::demo::IPart> a1(p1, p0);", text)
        self.assertIn("return target->Keep(p0, p1); });", text)
        self.assertIn("int p1[4]", text)

    def test_fakes_answer_not_implemented(self):
        code, text, error = run("fakes", HEADER)
        self.assertEqual(code, 0, error)
        self.assertIn("class IWholeNotImpl : public ::demo::IWhole", text)
        self.assertIn("HRESULT STDMETHODCALLTYPE Give(::demo::IPart**) override { return E_NOTIMPL; }", text)

    def test_refusals(self):
        cases = {
            "an unknown interface type": "struct IA : public IUnknown { virtual HRESULT STDMETHODCALLTYPE F(IOther* o) = 0; };\n"
                                         "DEFINE_INTERFACE_IID(IA, \"00000000-0000-0000-0000-000000000001\")",
            "a non-HRESULT method": "struct IA : public IUnknown { virtual ULONG STDMETHODCALLTYPE F() = 0; };\n"
                                    "DEFINE_INTERFACE_IID(IA, \"00000000-0000-0000-0000-000000000001\")",
            "a size_is naming nothing": "struct IA : public IUnknown { virtual HRESULT STDMETHODCALLTYPE F(/* [out, size_is(n)] */ IA** a) = 0; };\n"
                                        "DEFINE_INTERFACE_IID(IA, \"00000000-0000-0000-0000-000000000001\")",
            "an in-out interface": "struct IA : public IUnknown { virtual HRESULT STDMETHODCALLTYPE F(/* [in, out] */ IA** a) = 0; };\n"
                                   "DEFINE_INTERFACE_IID(IA, \"00000000-0000-0000-0000-000000000001\")",
        }
        for what, header in cases.items():
            code, _, error = run("proxies", header)
            self.assertEqual(code, 1, what)
            self.assertIn("comproxygen: error:", error, what)


if __name__ == "__main__":
    unittest.main()
