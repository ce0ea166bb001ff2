#!/usr/bin/env python3
"""The project's one code generator: reads interface headers and writes code from them.

Modes:
  proxies  A C++ source with one proxy class per interface and its registration with the
           marshaller (platform/com/ProxySupport.h), the way an IDL compiler makes proxy code.
  fakes    A C++ header with one class <Interface>NotImpl per interface, every method (but
           IUnknown's) answering E_NOTIMPL: a base for test doubles that override what they use.
  exports  C exports that forward one to one, from an export table (see the exports section
           below): the calls of a library's object operations, the forwards of a facade to the
           library beneath it under another prefix, their declarations, and a list of every row
           that a test walks.

The headers declare interfaces in the form of platform/com/Unknown.h:

    struct ISample : public IUnknown {
        virtual HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, /* [out] */ LONG* sum) = 0;
    };
    DEFINE_INTERFACE_IID(ISample, "....");

A struct is an interface when DEFINE_INTERFACE_IID names it. Methods are pure virtual
(`virtual T STDMETHODCALLTYPE Name(...) = 0;`, `STDMETHOD(Name)(...) PURE;` or
`STDMETHOD_(T, Name)(...) PURE;`). Interface-pointer parameters are recognised by type:
`I*` is passed in, `I**` passed out, `void**` after a REFIID is passed out with that IID. A comment
before a parameter overrides that: /* [in] */, /* [out] */, /* [out, size_is(count)] */ (a
caller-provided array of `count` pointers), /* [out, iid_is(riid)] */, /* [opaque] */ (pass the
pointer as it is). A comment /* [local] */ before the struct makes no proxy for it. A record
passed by value whose fields include interface pointers (the records of Defines/TypeLibRecords.h
under the include root, such as _MemoryObject) has those fields marshalled as [in] interface
pointers: the callee gets a copy of the record with pointers valid in its apartment. Such records
also travel in lists: /* [in, size_is(count)] */ before `R*` passes a caller's array of `count`
records the same way, and /* [out, size_is(*count)] */ before `R**` (or before `I***`, a list of
interface pointers) takes a list that the method allocates with the task allocator and whose
length it writes to *count: every interface pointer in it is marshalled back with its reference.
With `keep` in the annotation of such an array ([in, size_is(count), keep]), the pointers
the callee got stay alive until the next such call through the same proxy or the proxy's end:
the form for a callee that keeps the records' pointers without references of its own (see
com::proxy::KeptInterfaces). A record field annotated /* [size_is(n)] */ (a block of n bytes from the task allocator that the
record owns) passes as it is and is freed with the list when the call fails on its way back. A
pointer to such a record without an annotation is an error. Everything else passes unchanged. An interface type the headers do not declare is an error, so that no
interface pointer crosses apartments unmarshalled by mistake.
"""

import argparse
import os
import re
import sys

KNOWN_BASE_INTERFACES = {"IUnknown"}
TYPE_WORDS = {"int", "char", "short", "long", "unsigned", "signed", "double", "float", "bool", "void",
              "const", "volatile", "struct", "enum", "class"}


class GeneratorError(Exception):
    pass


class Param:
    def __init__(self, type_text, name, suffix, annotation):
        self.type_text = type_text    # the type as written, without name, default or annotation
        self.name = name              # as written, or None
        self.suffix = suffix          # array brackets after the name, or ""
        # The words inside /* [...] */ as written, or []; `annotation` has them in lower case for
        # the keywords, while size_is/iid_is arguments keep their case (they name parameters).
        self.annotation_words = annotation
        self.annotation = [word.lower() for word in annotation]
        self.kind = "pass"            # pass, in, out, out_iid, out_array
        self.interface = None
        self.argument = None          # size_is / iid_is argument (a parameter name)
        self.deref = False            # size_is(*count): the count is behind that pointer parameter


class Record:
    def __init__(self, name, fields, blocks=None):
        self.name = name
        self.fields = fields          # [(field name, interface name)] of its interface-pointer fields
        self.blocks = blocks or []    # [field name] of the task-allocator blocks it owns


def parse_records(path):
    """The records of a header that hold interface-pointer fields, by name."""
    records = {}
    if not path or not os.path.exists(path):
        return records
    with open(path, encoding="utf-8") as handle:
        text = strip_preprocessor(strip_comments(handle.read()))
    for match in re.finditer(r"\bstruct\s+(\w+)\s*\{", text):
        close = matching(text, match.end() - 1, "{", "}")
        fields = []
        blocks = []
        body = text[match.end():close]
        for field in re.finditer(r"(?:^|;)\s*(?:struct\s+)?(I[A-Z]\w*)\s*\*\s*(\w+)\s*(?=;)", body):
            fields.append((field.group(2), field.group(1)))
        for field in re.finditer(r"(?:^|;)\s*/\*\[\s*size_is\s*\(\s*\w+\s*\)\s*\]\*/\s*[\w\s]*?\*\s*(\w+)\s*(?=;)",
                                 body):
            blocks.append(field.group(1))
        if fields:
            records[match.group(1)] = Record(match.group(1), fields, blocks)
    return records


class Method:
    def __init__(self, name, return_type, params):
        self.name = name
        self.return_type = return_type
        self.params = params


class Interface:
    def __init__(self, name, base, namespace, methods, local, header):
        self.name = name
        self.base = base
        self.namespace = namespace
        self.methods = methods
        self.local = local
        self.header = header

    @property
    def qualified(self):
        return "::" + "::".join(self.namespace + [self.name]) if self.namespace else "::" + self.name


def strip_comments(text):
    """Removes comments but keeps /* [...] */ annotations; keeps offsets roughly stable."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            if j < 0:
                raise GeneratorError("unterminated comment")
            body = text[i + 2:j].strip()
            if body.startswith("[") and body.endswith("]"):
                out.append("/*" + body + "*/")
            else:
                out.append(" ")
            i = j + 2
        elif text[i] == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def strip_preprocessor(text):
    lines = []
    continued = False
    for line in text.split("\n"):
        stripped = line.strip()
        if continued or stripped.startswith("#"):
            continued = stripped.endswith("\\")
            lines.append("")
        else:
            lines.append(line)
    return "\n".join(lines)


def matching(text, open_at, open_char, close_char):
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == open_char:
            depth += 1
        elif text[i] == close_char:
            depth -= 1
            if depth == 0:
                return i
    raise GeneratorError("unbalanced %s%s" % (open_char, close_char))


def namespace_ranges(text):
    ranges = []
    for match in re.finditer(r"\bnamespace\s+([A-Za-z_]\w*(?:::[A-Za-z_]\w*)*)\s*\{", text):
        close = matching(text, match.end() - 1, "{", "}")
        ranges.append((match.end(), close, match.group(1).split("::")))
    return ranges


def namespace_at(ranges, position):
    names = []
    for start, end, parts in sorted(ranges):
        if start <= position < end:
            names.extend(parts)
    return names


def split_top_level(text, separator=","):
    parts = []
    depth = 0
    current = []
    for ch in text:
        if ch in "(<[{":
            depth += 1
        elif ch in ")>]}":
            depth -= 1
        if ch == separator and depth == 0:
            parts.append("".join(current))
            current = []
        else:
            current.append(ch)
    if "".join(current).strip():
        parts.append("".join(current))
    return parts


def parse_param(text, where):
    annotation = []
    match = re.match(r"\s*/\*\[(.*?)\]\*/", text)
    if match:
        annotation = [word.strip() for word in split_top_level(match.group(1))]
        text = text[match.end():]
    text = re.sub(r"/\*\[.*?\]\*/", " ", text)
    # A default argument.
    depth = 0
    for i, ch in enumerate(text):
        if ch in "(<[":
            depth += 1
        elif ch in ")>]":
            depth -= 1
        elif ch == "=" and depth == 0:
            text = text[:i]
            break
    text = " ".join(text.split())
    if not text or text == "void":
        return None
    suffix = ""
    array = re.search(r"(\[[^\]]*\])+\s*$", text)
    if array:
        suffix = array.group(0).replace(" ", "")
        text = text[:array.start()].strip()
    name = None
    last = re.search(r"([A-Za-z_]\w*)\s*$", text)
    if last and last.group(1) not in TYPE_WORDS:
        head = text[:last.start()].strip()
        if head and head not in ("const", "volatile", "unsigned", "signed", "struct", "enum"):
            name = last.group(1)
            text = head
    if "(" in text:
        raise GeneratorError("%s: function-pointer parameters are not supported" % where)
    return Param(text, name, suffix, annotation)


def parse_methods(body, interface_name, header):
    methods = []
    i = 0
    patterns = [
        re.compile(r"\bvirtual\s+(?P<ret>[\w:]+(?:\s*\*)?)\s+(?:STDMETHODCALLTYPE\s+)?(?P<name>\w+)\s*\("),
        re.compile(r"\bSTDMETHOD\s*\(\s*(?P<name>\w+)\s*\)\s*\("),
        re.compile(r"\bSTDMETHOD_\s*\(\s*(?P<ret>[^,]+?)\s*,\s*(?P<name>\w+)\s*\)\s*\("),
    ]
    while True:
        best = None
        for pattern in patterns:
            match = pattern.search(body, i)
            if match and (best is None or match.start() < best.start()):
                best = match
        if best is None:
            break
        open_at = best.end() - 1
        close_at = matching(body, open_at, "(", ")")
        tail = re.match(r"\s*(?:const\s*)?(?:override\s*)?(?:=\s*0|PURE)\s*;", body[close_at + 1:])
        i = close_at + 1
        if not tail:
            continue  # not a pure virtual method (a helper with a body, a destructor, ...)
        ret = best.groupdict().get("ret") or "HRESULT"
        name = best.group("name")
        where = "%s: %s::%s" % (header, interface_name, name)
        params = []
        for index, text in enumerate(split_top_level(body[open_at + 1:close_at])):
            param = parse_param(text, where)
            if param is not None:
                params.append(param)
        methods.append(Method(name, " ".join(ret.split()), params))
        i = close_at + 1 + tail.end()
    return methods


def parse_header(path, include_name):
    with open(path, encoding="utf-8") as handle:
        raw = handle.read()
    text = strip_preprocessor(strip_comments(raw))
    declared = set(re.findall(r"\bDEFINE_INTERFACE_IID\s*\(\s*(\w+)\s*,", text))
    ranges = namespace_ranges(text)
    interfaces = []
    struct = re.compile(r"(?P<local>/\*\[\s*local\s*\]\*/\s*)?\bstruct\s+(?P<name>\w+)\s*:\s*(?:public\s+)?"
                        r"(?P<base>[\w:]+)\s*\{")
    for match in struct.finditer(text):
        name = match.group("name")
        if name not in declared:
            continue
        close = matching(text, match.end() - 1, "{", "}")
        body = text[match.end():close]
        methods = parse_methods(body, name, path)
        interfaces.append(Interface(name, match.group("base").split("::")[-1],
                                    namespace_at(ranges, match.start()), methods,
                                    bool(match.group("local")), include_name))
    return interfaces


def classify(interfaces, known, records=None, generated=None):
    """Classifies the parameters of the interfaces in `generated` (default: all) and of their
    bases; the other interfaces only declare names."""
    by_name = {itf.name: itf for itf in interfaces}
    names = set(by_name) | KNOWN_BASE_INTERFACES | set(known)
    checked = []
    for itf in interfaces if generated is None else generated:
        current = itf
        while current is not None and current not in checked:
            checked.append(current)
            current = by_name.get(current.base)
    for itf in checked:
        for method in itf.methods:
            where = "%s: %s::%s" % (itf.header, itf.name, method.name)
            previous = None
            for param in method.params:
                classify_param(param, previous, names, where)
                classify_record(param, records or {}, names, where)
                previous = param
            names_in_method = {p.name for p in method.params if p.name}
            for param in method.params:
                if param.argument and param.argument not in names_in_method:
                    raise GeneratorError("%s: %s names no parameter of the method" % (where, param.argument))
    return by_name


def classify_param(param, previous, names, where):
    words = param.annotation
    if "opaque" in words:
        return
    match = re.match(r"^(?:const\s+)?([A-Za-z_]\w*)\s*(\*+)$", param.type_text)
    argument = None
    param.deref = False
    for word in param.annotation_words:
        inner = re.match(r"(size_is|iid_is)\s*\(\s*(\*?)\s*(\w+)\s*\)$", word, re.IGNORECASE)
        if inner:
            argument = (inner.group(1).lower(), inner.group(3))
            param.deref = bool(inner.group(2))
    if argument and param.deref and not (argument[0] == "size_is" and "out" in words):
        raise GeneratorError("%s: a count behind a pointer sizes only a list the method hands out" % where)
    if not match:
        if argument:
            raise GeneratorError("%s: %s applies to interface pointers only" % (where, argument[0]))
        return
    base, stars = match.group(1), len(match.group(2))
    if base not in names and not re.match(r"^I[A-Z]", base) and argument and argument[0] == "size_is":
        param.argument = argument[1]  # a list of records (classify_record decides)
        return
    if param.suffix:
        raise GeneratorError("%s: array parameter of pointer type" % where)
    if base == "void" and stars == 2:
        iid = None
        if argument and argument[0] == "iid_is":
            iid = argument[1]
        elif previous is not None and previous.name and previous.type_text in ("REFIID", "const IID&", "const IID &"):
            iid = previous.name
        if iid is None:
            return
        if "in" in words and "out" in words:
            raise GeneratorError("%s: [in, out] interface pointers are not supported" % where)
        param.kind = "out_iid"
        param.argument = iid
        return
    if base not in names:
        if re.match(r"^I[A-Z]", base):
            raise GeneratorError("%s: %s is not an interface of the given headers (add its header, or mark "
                                 "the parameter /* [opaque] */)" % (where, base))
        return
    param.interface = base
    if param.deref and stars != 3:
        raise GeneratorError("%s: a list the method allocates is I*** with /* [out, size_is(*count)] */" % where)
    if stars == 1:
        if "out" in words:
            raise GeneratorError("%s: an [out] interface parameter needs two levels of pointer" % where)
        param.kind = "in"
    elif stars == 2:
        if "in" in words:
            raise GeneratorError("%s: [in] or [in, out] interface-pointer arrays are not supported" % where)
        if argument and argument[0] == "size_is":
            param.kind = "out_array"
            param.argument = argument[1]
        else:
            param.kind = "out"
    elif stars == 3 and param.deref:
        param.kind = "out_list"
        param.argument = argument[1]
    else:
        raise GeneratorError("%s: three levels of interface pointer" % where)


def classify_record(param, records, names, where):
    """A record with interface-pointer fields, by value or in a list: those fields are marshalled."""
    if param.kind != "pass" or "opaque" in param.annotation or param.suffix:
        return
    match = re.match(r"^(?:const\s+)?(?:struct\s+)?([A-Za-z_]\w*)\s*(\**)$", param.type_text)
    if not match or match.group(1) not in records:
        return
    record = records[match.group(1)]
    for field, interface in record.fields:
        if interface not in names:
            raise GeneratorError("%s: field %s of %s is an interface %s of no given header (add its header, or "
                                 "mark the parameter /* [opaque] */)" % (where, field, record.name, interface))
    stars = len(match.group(2))
    param.record = record
    if stars == 0:
        param.kind = "record"
    elif stars == 1 and param.argument and not param.deref and "out" not in param.annotation:
        param.kind = "record_in_list"
    elif stars == 2 and param.argument and param.deref:
        param.kind = "record_out_list"
    else:
        raise GeneratorError("%s: a pointer to %s, whose fields hold interface pointers, needs /* [in, size_is(count)] */ "
                             "(R*), /* [out, size_is(*count)] */ (R**) or /* [opaque] */" % (where, record.name))


def all_methods(itf, by_name):
    chain = []
    current = itf
    while current is not None and current.name not in KNOWN_BASE_INTERFACES:
        chain.append(current)
        if current.base in KNOWN_BASE_INTERFACES:
            break
        base = by_name.get(current.base)
        if base is None:
            raise GeneratorError("%s: base interface %s of %s is not in the given headers"
                                 % (itf.header, current.base, current.name))
        current = base
    methods = []
    for part in reversed(chain):
        methods.extend(part.methods)
    return methods


def qualify(type_text, itf, by_name):
    """Qualifies interface names of the headers, so the generated code compiles outside their namespace."""
    def replace(match):
        word = match.group(0)
        target = by_name.get(word)
        return target.qualified if target is not None else word
    return re.sub(r"\b[A-Za-z_]\w*\b", replace, type_text)


def proxy_method(method, itf, by_name, members=None):
    where = "%s: %s::%s" % (itf.header, itf.name, method.name)
    if method.return_type != "HRESULT":
        raise GeneratorError("%s: a method that crosses apartments returns HRESULT (mark the interface "
                             "/* [local] */ to make no proxy)" % where)
    if members is None:
        members = []
    names = {}
    for index, param in enumerate(method.params):
        names[param.name or ("p%d" % index)] = "p%d" % index
    declared = []
    adapters = []
    arguments = []
    adapter_names = []
    copies = []
    for index, param in enumerate(method.params):
        local = "p%d" % index
        declared.append("%s %s%s" % (qualify(param.type_text, itf, by_name), local, param.suffix))
        interface = by_name[param.interface].qualified if param.interface in by_name else (
            "::" + param.interface if param.interface else None)
        adapter = "a%d" % index
        if param.kind == "in":
            adapters.append("::com::proxy::InInterface<%s> %s(%s);" % (interface, adapter, local))
            arguments.append("%s.Get()" % adapter)
        elif param.kind == "out":
            adapters.append("::com::proxy::OutInterface<%s> %s(%s);" % (interface, adapter, local))
            arguments.append("%s.Get()" % adapter)
        elif param.kind == "out_iid":
            adapters.append("::com::proxy::OutInterfaceIid %s(%s, %s);" % (adapter, names[param.argument], local))
            arguments.append("%s.Get()" % adapter)
        elif param.kind == "out_array":
            adapters.append("::com::proxy::OutInterfaceArray<%s> %s(%s, %s);"
                            % (interface, adapter, local, names[param.argument]))
            arguments.append("%s.Get()" % adapter)
        elif param.kind == "out_list":
            adapters.append("::com::proxy::OutInterfaceList<%s> %s(%s, %s);"
                            % (interface, adapter, local, names[param.argument]))
            arguments.append("%s.Get()" % adapter)
        elif param.kind in ("record_in_list", "record_out_list"):
            record = "::" + param.record.name
            fields = record_fields(record, [field for field, _ in param.record.fields])
            if param.kind == "record_in_list":
                kept = ""
                if "keep" in param.annotation:
                    member = "kept_%s_%d" % (method.name, index)
                    members.append("    ::com::proxy::KeptInterfaces %s;" % member)
                    kept = ", &%s" % member
                adapters.append("::com::proxy::InRecordArray<%s, %s> %s(%s, %s%s);"
                                % (record, fields, adapter, local, names[param.argument], kept))
            else:
                blocks = record_fields(record, param.record.blocks)
                adapters.append("::com::proxy::OutRecordList<%s, %s, %s> %s(%s, %s);"
                                % (record, fields, blocks, adapter, local, names[param.argument]))
            arguments.append("%s.Get()" % adapter)
        elif param.kind == "record":
            copy = "r%d" % index
            copies.append("auto %s = %s;" % (copy, local))
            for field, field_interface in param.record.fields:
                qualified = by_name[field_interface].qualified if field_interface in by_name else "::" + field_interface
                field_adapter = "%s_%s" % (adapter, field)
                adapters.append("::com::proxy::InInterface<%s> %s(%s.%s);" % (qualified, field_adapter, local, field))
                copies.append("%s.%s = %s.Get();" % (copy, field, field_adapter))
                adapter_names.append(field_adapter)
            arguments.append(copy)
            continue
        else:
            arguments.append(local)
            continue
        adapter_names.append(adapter)
    lines = ["    HRESULT STDMETHODCALLTYPE %s(%s) override" % (method.name, ", ".join(declared)), "    {"]
    for adapter in adapters:
        lines.append("        " + adapter)
    call_args = "".join(", " + name for name in adapter_names)
    prelude = "".join(copy + " " for copy in copies)
    lines.append("        return Call([&](%s* target) { %sreturn target->%s(%s); }%s);"
                 % (itf.qualified, prelude, method.name, ", ".join(arguments), call_args))
    lines.append("    }")
    return lines


def record_fields(record, fields):
    return "::com::proxy::Fields<%s>" % ", ".join("&%s::%s" % (record, field) for field in fields)


def unused_names(method):
    return [param for param in method.params]


def write_proxies(interfaces, by_name, headers, output):
    lines = ["// Generated by platform/com/tools/comproxygen.py; do not edit.",
             "// Proxies of the interfaces declared in:"]
    lines += ["//   %s" % header for header in headers]
    lines += ["", '#include "platform/com/ProxySupport.h"', ""]
    lines += ['#include "%s"' % header for header in headers]
    lines += ["", "namespace {", ""]
    count = 0
    for itf in interfaces:
        if itf.local:
            continue
        proxy = "%s_Proxy" % "_".join(itf.namespace + [itf.name])
        lines.append("class %s final : public ::com::proxy::InterfaceProxy<%s> {" % (proxy, itf.qualified))
        lines.append("public:")
        lines.append("    using ::com::proxy::InterfaceProxy<%s>::InterfaceProxy;" % itf.qualified)
        members = []
        for method in all_methods(itf, by_name):
            lines.append("")
            lines.extend(proxy_method(method, itf, by_name, members))
        if members:
            lines.append("")
            lines.append("private:")
            lines.extend(members)
        lines.append("};")
        lines.append("")
        lines.append("const ::com::proxy::ProxyRegistration<%s, %s> register%s;" % (itf.qualified, proxy, proxy))
        lines.append("")
        count += 1
    lines.append("}  // namespace")
    write_if_changed(output, "\n".join(lines) + "\n")
    return count


def write_fakes(interfaces, by_name, headers, output):
    lines = ["// Generated by platform/com/tools/comproxygen.py; do not edit.",
             "// Bases for test doubles: every method answers E_NOTIMPL until a double overrides it.",
             "#pragma once", ""]
    lines += ['#include "%s"' % header for header in headers]
    lines.append("")
    for itf in interfaces:
        opened = itf.namespace
        if opened:
            lines.append("namespace %s {" % "::".join(opened))
        lines.append("class %sNotImpl : public %s {" % (itf.name, itf.qualified))
        lines.append("public:")
        for method in all_methods(itf, by_name):
            declared = ["%s%s" % (qualify(p.type_text, itf, by_name), p.suffix) for p in method.params]
            if method.return_type == "HRESULT":
                lines.append("    HRESULT STDMETHODCALLTYPE %s(%s) override { return E_NOTIMPL; }"
                             % (method.name, ", ".join(declared)))
            elif method.return_type == "void":
                lines.append("    void STDMETHODCALLTYPE %s(%s) override {}" % (method.name, ", ".join(declared)))
            else:
                lines.append("    %s STDMETHODCALLTYPE %s(%s) override { return {}; }"
                             % (method.return_type, method.name, ", ".join(declared)))
        lines.append("};")
        if opened:
            lines.append("}  // namespace %s" % "::".join(opened))
        lines.append("")
    write_if_changed(output, "\n".join(lines) + "\n")


def write_if_changed(path, content):
    try:
        with open(path, encoding="utf-8") as handle:
            if handle.read() == content:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as handle:
        handle.write(content)
    os.replace(temporary, path)


# --- exports -------------------------------------------------------------------------------------
#
# An export table is a plain text file, one function a line, seven fields separated by "|";
# blank lines and lines starting with "#" are skipped:
#
#     result | name | arguments | zero | target | after | facade
#
#   result     the C result type ("void" for none)
#   name       the function's name without its prefix
#   arguments  the C argument list with names ("" for none)
#   zero       what the function answers when its object is missing ("-" for a void result)
#   target     "own": the library writes the function itself; "<object>": the object's operation
#              of the same name, with the same arguments; "<object> Op": the operation Op;
#              "<object> Op(expression, ...)": Op with these argument expressions
#   after      "-", or a statement run after the operation (its result is kept and returned)
#   facade     "forward": the facade's function of the same name calls the library's; "own":
#              the facade writes it itself; "none": the facade has no such function
#
# A generated library function enters the library (<PREFIX>ENTER()), looks the object up with
# its guard (`<guard>::<object>("<PREFIX>name")`, null after the guard's own log line) and
# answers the zero value without one. A facade forward enters the facade (<FACADE_PREFIX>ENTER())
# and returns what the library's function returns.

EXPORT_FIELDS = 7
IDENTIFIER = re.compile(r"^[A-Za-z_]\w*$")


class ExportRow:
    def __init__(self, line_number, result, name, arguments, zero, target, after, facade):
        self.line = line_number
        self.result = result
        self.name = name
        self.arguments = arguments
        self.zero = zero
        self.object = None
        self.operation = None
        self.call = None
        self.after = None if after == "-" else after
        self.facade = facade
        self.params = []
        if target != "own":
            match = re.match(r"^([A-Za-z_]\w*)(?:\s+([A-Za-z_]\w*)(\(.*\))?)?$", target)
            if not match:
                raise GeneratorError("line %d: target %r is not own, an object or an object and operation"
                                     % (line_number, target))
            self.object = match.group(1)
            self.operation = match.group(2) or name
            self.call = match.group(3)

    @property
    def void(self):
        return self.result == "void"

    @property
    def generated(self):
        return self.object is not None


def parse_export_arguments(text, where):
    if not text.strip() or text.strip() == "void":
        return []
    params = []
    for piece in split_top_level(text):
        match = re.match(r"^(.*?)([A-Za-z_]\w*)\s*$", piece.strip())
        if not match or not match.group(1).strip():
            raise GeneratorError("%s: argument %r has no type and name" % (where, piece.strip()))
        params.append((" ".join(match.group(1).split()).replace(" *", "*"), match.group(2)))
    return params


def parse_export_table(path):
    rows = []
    names = set()
    with open(path, encoding="utf-8") as handle:
        for number, raw in enumerate(handle, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            fields = [field.strip() for field in line.split("|")]
            if len(fields) != EXPORT_FIELDS:
                raise GeneratorError("%s:%d: %d fields, not %d" % (path, number, len(fields), EXPORT_FIELDS))
            result, name, arguments, zero, target, after, facade = fields
            where = "%s:%d" % (path, number)
            if not IDENTIFIER.match(name):
                raise GeneratorError("%s: %r is no function name" % (where, name))
            if name in names:
                raise GeneratorError("%s: %s is listed twice" % (where, name))
            names.add(name)
            if facade not in ("forward", "own", "none"):
                raise GeneratorError("%s: facade must be forward, own or none, not %r" % (where, facade))
            if (result == "void") != (zero == "-"):
                raise GeneratorError("%s: a void result has the zero value -, and only it" % where)
            row = ExportRow(number, result, name, arguments, zero, target, after, facade)
            row.params = parse_export_arguments(arguments, where)
            if row.after is not None and not row.generated:
                raise GeneratorError("%s: a step after the operation needs a generated target" % where)
            rows.append(row)
    if not rows:
        raise GeneratorError("%s: the table has no rows" % path)
    return rows


def declaration(row, prefix, api):
    arguments = ", ".join("%s %s" % param for param in row.params)
    return "%s %s %s%s(%s)" % (api, row.result, prefix, row.name, arguments)


def argument_names(row):
    return ", ".join(name for _, name in row.params)


def write_export_header(rows, prefix, api, output, what):
    # Included at the end of the library's own header, which defines the types and the export
    # attribute, so it includes nothing itself.
    lines = ["// Generated by platform/com/tools/comproxygen.py from the export table; do not edit.",
             "// %s" % what, "#pragma once", "", 'extern "C" {', ""]
    lines += ["%s;" % declaration(row, prefix, api) for row in rows]
    lines += ["", '}  // extern "C"']
    write_if_changed(output, "\n".join(lines) + "\n")


def library_function(row, prefix, api, guard):
    lines = ["%s" % declaration(row, prefix, api), "{", "    %sENTER();" % prefix]
    lines.append('    auto* object = %s::%s("%s%s");' % (guard, row.object, prefix, row.name))
    lines.append("    if (object == nullptr)")
    lines.append("        return%s;" % ("" if row.void else " " + row.zero))
    call = "object->%s%s" % (row.operation, row.call if row.call else "(%s)" % argument_names(row))
    if row.void:
        lines.append("    %s;" % call)
        if row.after:
            lines.append("    %s;" % row.after)
    elif row.after:
        lines.append("    const auto result = %s;" % call)
        lines.append("    %s;" % row.after)
        lines.append("    return result;")
    else:
        lines.append("    return %s;" % call)
    lines.append("}")
    return lines


def facade_function(row, prefix, api, library_prefix):
    lines = ["%s" % declaration(row, prefix, api), "{", "    %sENTER();" % prefix]
    call = "%s%s(%s)" % (library_prefix, row.name, argument_names(row))
    lines.append("    %s%s;" % ("" if row.void else "return ", call))
    lines.append("}")
    return lines


def write_export_source(functions, includes, output):
    lines = ["// Generated by platform/com/tools/comproxygen.py from the export table; do not edit.", ""]
    lines += ['#include "%s"' % include for include in includes]
    lines += ["", 'extern "C" {', ""]
    for function in functions:
        lines += function
        lines.append("")
    lines.append('}  // extern "C"')
    write_if_changed(output, "\n".join(lines) + "\n")


def list_call(row, prefix):
    arguments = ", ".join("a.template At<%s>(%d)" % (type_text, index)
                          for index, (type_text, _) in enumerate(row.params))
    call = "%s%s(%s)" % (prefix, row.name, arguments)
    if row.void:
        return "[](auto& a) { %s; return a.Done(); }" % call
    return "[](auto& a) { return a.Done(%s); }" % call


def write_export_list(rows, library_prefix, facade_prefix, includes, output):
    lines = ["// Generated by platform/com/tools/comproxygen.py from the export table; do not edit.",
             "// Every row of the export table, for the tests that walk it. WalkExports calls",
             "// walk(row, zero, libraryCall, facadeCall) for each row (walk.Void(row, ...) for a",
             "// void result); a call takes an argument source `a` with At<T>(index) for argument",
             "// `index` and Done(result) / Done() for what the call gave; facadeCall is null where",
             "// the facade has no forward of the row.",
             "#pragma once", ""]
    lines += ['#include "%s"' % include for include in includes]
    lines += ["", "namespace export_table {", "",
              "struct ExportRow {",
              "    const char* name;          // without the prefix",
              "    const char* object;        // the object the operation runs on, or null (own)",
              "    const char* operation;     // the operation's name, or null (own)",
              "    bool stepAfter;            // a step follows the operation",
              "    bool facadeForward;        // the facade forwards the row one to one",
              "    const char* arguments;     // the argument list as written",
              "};", "",
              "inline constexpr int kRowCount = %d;" % len(rows), "",
              "template <class Walk>", "void WalkExports(Walk& walk)", "{"]
    for row in rows:
        described = 'ExportRow{"%s", %s, %s, %s, %s, "%s"}' % (
            row.name, '"%s"' % row.object if row.object else "nullptr",
            '"%s"' % row.operation if row.operation else "nullptr",
            "true" if row.after else "false", "true" if row.facade == "forward" else "false",
            row.arguments.replace('"', '\\"'))
        facade = list_call(row, facade_prefix) if row.facade == "forward" and facade_prefix else "nullptr"
        if row.void:
            lines.append("    walk.Void(%s," % described)
        else:
            lines.append("    walk(%s, static_cast<%s>(%s)," % (described, row.result, row.zero))
        lines.append("         %s," % list_call(row, library_prefix))
        lines.append("         %s);" % facade)
    lines += ["}", "", "}  // namespace export_table"]
    write_if_changed(output, "\n".join(lines) + "\n")


def exports_main(argv):
    parser = argparse.ArgumentParser(prog="comproxygen.py exports",
                                     description="C forwards from an export table")
    parser.add_argument("table")
    parser.add_argument("--prefix", required=True, help="the library's prefix, such as TRVDRIVER_")
    parser.add_argument("--api", required=True, help="the export attribute macro of the library")
    parser.add_argument("--include", action="append", default=[],
                        help="an include of the sources and the list (repeatable)")
    parser.add_argument("--guard", default=None, help="the object look-up of generated functions")
    parser.add_argument("--header", help="write the library's declarations of the generated functions")
    parser.add_argument("--source", help="write the library's generated functions")
    parser.add_argument("--facade-prefix", help="the facade's prefix, such as TRVDEVIC_")
    parser.add_argument("--facade-api", help="the facade's export attribute macro")
    parser.add_argument("--facade-header", help="write the facade's declarations of its forwards")
    parser.add_argument("--facade-source", help="write the facade's forwards")
    parser.add_argument("--list", help="write the list of every row")
    args = parser.parse_args(argv)
    rows = parse_export_table(args.table)
    generated = [row for row in rows if row.generated]
    forwards = [row for row in rows if row.facade == "forward"]
    if (args.facade_header or args.facade_source) and not (args.facade_prefix and args.facade_api):
        raise GeneratorError("the facade's outputs need --facade-prefix and --facade-api")
    if args.source and not args.guard:
        raise GeneratorError("the library's functions need --guard")
    if args.header:
        write_export_header(generated, args.prefix, args.api, args.header,
                            "The %s functions that call an object's operation one to one." % args.prefix)
    if args.source:
        write_export_source([library_function(row, args.prefix, args.api, args.guard) for row in generated],
                            args.include, args.source)
    if args.facade_header:
        write_export_header(forwards, args.facade_prefix, args.facade_api, args.facade_header,
                            "The %s functions that forward to %s one to one." % (args.facade_prefix, args.prefix))
    if args.facade_source:
        write_export_source([facade_function(row, args.facade_prefix, args.facade_api, args.prefix)
                             for row in forwards], args.include, args.facade_source)
    if args.list:
        write_export_list(rows, args.prefix, args.facade_prefix, args.include, args.list)
    return 0


def main(argv):
    if argv and argv[0] == "exports":
        try:
            return exports_main(argv[1:])
        except (GeneratorError, OSError) as error:
            sys.stderr.write("comproxygen: error: %s\n" % error)
            return 1
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("mode", choices=["proxies", "fakes", "exports"])
    parser.add_argument("--output", required=True)
    parser.add_argument("--include-root", default=None,
                        help="write #include lines relative to this folder")
    parser.add_argument("--known", action="append", default=[],
                        help="an interface declared elsewhere that parameters may use (repeatable)")
    parser.add_argument("--context", action="append", default=[],
                        help="a header whose interfaces are known (bases, parameters) but get no code")
    parser.add_argument("--interface", action="append", default=[],
                        help="make code for this interface only (repeatable; default: all)")
    parser.add_argument("headers", nargs="+")
    args = parser.parse_args(argv)

    def include_name(path):
        if args.include_root:
            return os.path.relpath(os.path.abspath(path), os.path.abspath(args.include_root)).replace(os.sep, "/")
        return os.path.abspath(path)

    try:
        context = []
        for header in args.context:
            context.extend(parse_header(header, include_name(header)))
        wanted = []
        for header in args.headers:
            wanted.extend(parse_header(header, include_name(header)))
        everything = context + wanted
        records = {}
        if args.mode == "proxies" and args.include_root:
            records = parse_records(os.path.join(args.include_root, "Defines", "TypeLibRecords.h"))
        if args.interface:
            missing = set(args.interface) - {itf.name for itf in wanted}
            if missing:
                raise GeneratorError("no such interface in the headers: %s" % ", ".join(sorted(missing)))
            wanted = [itf for itf in wanted if itf.name in args.interface]
        # Only the proxies' parameters need every interface they name; a fake passes all as written.
        by_name = classify(everything, args.known, records,
                           [itf for itf in wanted if not itf.local] if args.mode == "proxies" else [])
        includes = [include_name(h) for h in args.context + args.headers]
        if args.mode == "proxies":
            write_proxies(wanted, by_name, includes, args.output)
        else:
            write_fakes(wanted, by_name, includes, args.output)
    except (GeneratorError, OSError) as error:
        sys.stderr.write("comproxygen: error: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
