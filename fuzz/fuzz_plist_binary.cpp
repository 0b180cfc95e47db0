// Reads arbitrary bytes as a binary property list and checks what comes out.
#include "PlistFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    plist_fuzz::checkReadValue(e2d::plist::readBinary(data, size));
    return 0;
}
