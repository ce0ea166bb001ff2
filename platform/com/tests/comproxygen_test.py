#!/usr/bin/env python3
"""Checks of the proxy generator: what it writes for each kind of parameter and what it refuses."""
import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = sys.argv.pop(1)


def run(mode, header_text, *extra, records=None):
    with tempfile.TemporaryDirectory() as folder:
        if records is not None:
            os.makedirs(os.path.join(folder, "Defines"))
            with open(os.path.join(folder, "Defines", "TypeLibRecords.h"), "w") as handle:
                handle.write(records)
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

    def test_interface_fields_of_records_by_value_are_marshalled(self):
        records = """
struct IPart;
struct IOther;
struct _Held { IPart* pPart; ULONG id; struct IPart* pSecond; };
struct _Plain { ULONG id; };
struct _Foreign { IOther* pOther; };
"""
        header = HEADER.replace("virtual HRESULT STDMETHODCALLTYPE Give(IPart** part) = 0;",
                                "virtual HRESULT STDMETHODCALLTYPE Give(IPart** part) = 0;\n"
                                "    virtual HRESULT STDMETHODCALLTYPE Hold(_Held held, _Plain plain) = 0;")
        code, text, error = run("proxies", header, records=records)
        self.assertEqual(code, 0, error)
        self.assertIn("InInterface<::demo::IPart> a0_pPart(p0.pPart);", text)
        self.assertIn("InInterface<::demo::IPart> a0_pSecond(p0.pSecond);", text)
        self.assertIn("auto r0 = p0; r0.pPart = a0_pPart.Get(); r0.pSecond = a0_pSecond.Get(); "
                      "return target->Hold(r0, p1); }, a0_pPart, a0_pSecond);", text)
        # A record field of an interface no header declares is refused, as a parameter is.
        code, _, error = run("proxies", header.replace("_Held held", "_Foreign held"), records=records)
        self.assertNotEqual(code, 0)
        self.assertIn("IOther", error)
        # Fakes take records as they are.
        code, _, error = run("fakes", header.replace("_Held held", "_Foreign held"), records=records)
        self.assertEqual(code, 0, error)

    def test_lists_of_records_and_interfaces(self):
        records = """
struct IPart;
struct _Layer { unsigned short nr; IPart* pPart; /* [size_is(256)] */ char* pboMarks; };
"""
        header = HEADER.replace("virtual HRESULT STDMETHODCALLTYPE Give(IPart** part) = 0;",
                                "virtual HRESULT STDMETHODCALLTYPE Give(IPart** part) = 0;\n"
                                "    virtual HRESULT STDMETHODCALLTYPE Put(int n, /* [in, size_is(n)] */ _Layer* layers) = 0;\n"
                                "    virtual HRESULT STDMETHODCALLTYPE Get(int* n, /* [out, size_is(*n)] */ _Layer** layers) = 0;\n"
                                "    virtual HRESULT STDMETHODCALLTYPE All(UINT* n, /* [out, size_is(*n)] */ IPart*** parts) = 0;\n"
                                "    virtual HRESULT STDMETHODCALLTYPE Hold(int n, /* [in, size_is(n), keep] */ _Layer* layers) = 0;")
        code, text, error = run("proxies", header, records=records)
        self.assertEqual(code, 0, error)
        self.assertIn("InRecordArray<::_Layer, ::com::proxy::Fields<&::_Layer::pPart>> a1(p1, p0);", text)
        self.assertIn("OutRecordList<::_Layer, ::com::proxy::Fields<&::_Layer::pPart>, "
                      "::com::proxy::Fields<&::_Layer::pboMarks>> a1(p1, p0);", text)
        self.assertIn("OutInterfaceList<::demo::IPart> a1(p1, p0);", text)
        # Kept pointers live in the proxy, one set per method.
        self.assertIn("InRecordArray<::_Layer, ::com::proxy::Fields<&::_Layer::pPart>> a1(p1, p0, &kept_Hold_1);", text)
        self.assertIn("private:\n    ::com::proxy::KeptInterfaces kept_Hold_1;\n};", text)
        refused = {
            "a record pointer without its count": "Put(int n, _Layer* layers)",
            "a record list without a pointer count": "Get(int* n, /* [out, size_is(n)] */ _Layer** layers)",
            "an interface list with a count by value": "All(UINT n, /* [out, size_is(n)] */ IPart*** parts)",
            "a pointer count on an input": "Put(int* n, /* [in, size_is(*n)] */ _Layer* layers)",
        }
        signatures = {"Put": "Put(int n, /* [in, size_is(n)] */ _Layer* layers)",
                      "Get": "Get(int* n, /* [out, size_is(*n)] */ _Layer** layers)",
                      "All": "All(UINT* n, /* [out, size_is(*n)] */ IPart*** parts)"}
        for what, signature in refused.items():
            broken = header.replace(signatures[signature[:3]], signature)
            code, _, error = run("proxies", broken, records=records)
            self.assertEqual(code, 1, what)
            self.assertIn("comproxygen: error:", error, what)

    def test_only_the_generated_interfaces_need_their_parameters_declared(self):
        header = HEADER + """
struct IElse : public IUnknown { virtual HRESULT STDMETHODCALLTYPE F(IOther* o) = 0; };
DEFINE_INTERFACE_IID(IElse, "00000000-0000-0000-0000-000000000009")
"""
        code, _, error = run("proxies", header, "--interface", "IWhole")
        self.assertEqual(code, 0, error)
        code, _, error = run("proxies", header)
        self.assertEqual(code, 1)
        self.assertIn("IOther", error)
        code, _, error = run("fakes", header)
        self.assertEqual(code, 0, error)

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


TABLE = """# result | name | arguments | zero | target | after | facade
BOOL | Ready | | 0 | device | - | forward
BOOL | TurnOn | BOOL on | 0 | device SetOn | Close() | forward
BOOL | Calib | double c, LONG steps | 0 | device Calib(c, static_cast<DWORD>(steps)) | - | none
void | First | WORD* data, int count | - | device | - | forward
int | Own | int a | 1 | own | - | forward
Info | Card | | Info{} | device | - | own
"""


def run_exports(table_text, *extra):
    with tempfile.TemporaryDirectory() as folder:
        table = os.path.join(folder, "Table.txt")
        with open(table, "w") as handle:
            handle.write(table_text)
        names = ["h.h", "s.cpp", "fh.h", "fs.cpp", "l.h"]
        paths = [os.path.join(folder, name) for name in names]
        result = subprocess.run([sys.executable, GENERATOR, "exports", table, "--prefix", "LIB_", "--api", "LIB_API",
                                 "--guard", "lib::Guarded", "--include", "Lib.h", "--header", paths[0],
                                 "--source", paths[1], "--facade-prefix", "FAC_", "--facade-api", "FAC_API",
                                 "--facade-header", paths[2], "--facade-source", paths[3], "--list", paths[4],
                                 *extra], capture_output=True, text=True)
        texts = {}
        for name, path in zip(names, paths):
            texts[name] = ""
            if os.path.exists(path):
                with open(path) as handle:
                    texts[name] = handle.read()
        return result.returncode, texts, result.stderr


class Exports(unittest.TestCase):
    def test_calls_forwards_declarations_and_list(self):
        code, out, error = run_exports(TABLE)
        self.assertEqual(code, 0, error)
        # The library calls the object's operation behind its guard, only for the object rows.
        self.assertIn('auto* object = lib::Guarded::device("LIB_Ready");', out["s.cpp"])
        self.assertIn("return object->Ready();", out["s.cpp"])
        self.assertIn("const auto result = object->SetOn(on);\n    Close();\n    return result;", out["s.cpp"])
        self.assertIn("return object->Calib(c, static_cast<DWORD>(steps));", out["s.cpp"])
        self.assertIn("    if (object == nullptr)\n        return;\n    object->First(data, count);", out["s.cpp"])
        self.assertIn("return Info{};", out["s.cpp"])
        self.assertNotIn("LIB_Own", out["s.cpp"])
        self.assertIn('#include "Lib.h"', out["s.cpp"])
        self.assertIn("LIB_API Info LIB_Card();", out["h.h"])
        self.assertNotIn("LIB_Own", out["h.h"])
        # The facade forwards every "forward" row, own rows of the library included.
        self.assertIn("FAC_API int FAC_Own(int a)\n{\n    FAC_ENTER();\n    return LIB_Own(a);\n}", out["fs.cpp"])
        self.assertIn("FAC_ENTER();\n    LIB_First(data, count);\n}", out["fs.cpp"])
        self.assertNotIn("FAC_Calib", out["fs.cpp"] + out["fh.h"])
        self.assertNotIn("FAC_Card", out["fs.cpp"] + out["fh.h"])
        self.assertIn("FAC_API BOOL FAC_TurnOn(BOOL on);", out["fh.h"])
        # The list holds every row, with typed argument access by index.
        self.assertIn("inline constexpr int kRowCount = 6;", out["l.h"])
        self.assertIn('ExportRow{"TurnOn", "device", "SetOn", true, true, "BOOL on"}, static_cast<BOOL>(0)', out["l.h"])
        self.assertIn("a.Done(LIB_Calib(a.template At<double>(0), a.template At<LONG>(1)))", out["l.h"])
        self.assertIn("[](auto& a) { FAC_First(a.template At<WORD*>(0), a.template At<int>(1)); return a.Done(); }",
                      out["l.h"])
        self.assertIn('ExportRow{"Own", nullptr, nullptr, false, true, "int a"}', out["l.h"])
        self.assertIn("         nullptr);", out["l.h"])

    def test_table_refusals(self):
        cases = {
            "a missing field": "BOOL | Ready | | 0 | device | -\n",
            "a name listed twice": "BOOL | Ready | | 0 | device | - | forward\nBOOL | Ready | | 0 | own | - | none\n",
            "an unknown facade kind": "BOOL | Ready | | 0 | device | - | maybe\n",
            "a void result with a zero value": "void | Ready | | 0 | device | - | forward\n",
            "a result without a zero value": "BOOL | Ready | | - | device | - | forward\n",
            "a step after an own function": "BOOL | Ready | | 0 | own | Close() | forward\n",
            "a target that is no object": "BOOL | Ready | | 0 | 1device | - | forward\n",
            "an argument without a name": "BOOL | Ready | int | 0 | device | - | forward\n",
            "an empty table": "# nothing\n",
        }
        for what, table in cases.items():
            code, _, error = run_exports(table)
            self.assertEqual(code, 1, what)
            self.assertIn("comproxygen: error:", error, what)


if __name__ == "__main__":
    unittest.main()
