// The creation info of a colour info (IOmbraCreate::Create of ColorInfo): the pattern it belongs
// to. An in-memory record; its size is not kept.
#pragma once

struct IPattern;

struct ColorInfoCreateInfo { IPattern* pattern; };
