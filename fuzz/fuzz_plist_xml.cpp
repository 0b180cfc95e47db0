// Reads arbitrary bytes as an XML property list and checks what comes out.
#include "PlistFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    plist_fuzz::checkReadValue(e2d::plist::readXml(data, size));
    return 0;
}
