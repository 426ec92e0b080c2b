// The printer-data write log behind QuillSpoolerLogDataWrites.
#pragma once

#include <string_view>

namespace spool {

// Records a successful write while logging is on.
void RecordDataWrite(std::u16string_view valueName);

}  // namespace spool
