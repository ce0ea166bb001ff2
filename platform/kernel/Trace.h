// Trace output of the driver framework: whole lines to a replaceable sink, by default the
// platform's OutputDebugString. Safe from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kernel {

using TraceSink = std::function<void(const std::string& line)>;

// Writes one line (a trailing line feed is not added to the sink's text).
void Trace(std::string_view line);
// Installs a sink (null: the default) and returns the previous one.
TraceSink SetTraceSink(TraceSink sink);

}  // namespace kernel
