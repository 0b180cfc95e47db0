/*
 * Keeps this installation's user id in the user-default store and starts remote-configuration
 * queries. `velmorUserInfo` reads the record and passes it to `unarchive`, which parses the
 * property list, base64-decodes it, XORs the result with the settings' scramble value and checks
 * it with `isUserId`. When the record is missing or unreadable, a new id (prefix plus `UUID()`) is
 * made and written back through `archive`, which runs the same steps in reverse. The object also
 * creates reachability probes for the API and config hosts on first use, and sends three keyed
 * queries to `RemoteConfig` with the prefix as one argument.
 */
#include "services/VelmorUserInfo.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "base/ShellSettings.h"
#include "foundation/base/Base64.h"
#include "foundation/base/Log.h"
#include "foundation/base/Value.h"
#include "foundation/io/Plist.h"
#include "services/RemoteKeys.h"
#include "story/UserDefaultAccess.h"

namespace {

const char* const kRecordKey = "user_info";
const char* const kUuidKey = "user_uuid";

// Fills the buffer from getrandom, retrying after EINTR and after short reads. On any other error,
// or on a zero return, it falls back to /dev/urandom, which carries on from the byte where
// getrandom stopped.
void randomBytes(unsigned char* out, size_t size)
{
    size_t filled = 0;
    while (filled < size)
    {
        const ssize_t got = ::getrandom(out + filled, size - filled, 0);
        if (got > 0)
        {
            filled += static_cast<size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    if (filled == size)
        return;
    // Kernels without getrandom: the same source through the device file.
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    while (fd >= 0 && filled < size)
    {
        const ssize_t got = ::read(fd, out + filled, size - filled);
        // Stops at end of file or on an error other than EINTR. An interrupted read loops again
        // without moving forward.
        if (got <= 0 && !(got < 0 && errno == EINTR))
            break;
        if (got > 0)
            filled += static_cast<size_t>(got);
    }
    if (fd >= 0)
        ::close(fd);
}

bool isUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string UUID()
{
    unsigned char bytes[16];
    randomBytes(bytes, sizeof bytes);
    // Worked example: byte 6 = 0xA7 becomes 0x07 | 0x40 = 0x47, so the third group starts with
    // '4'. Byte 8 = 0xFF becomes 0x3F | 0x80 = 0xBF, so the fourth group always starts with 8, 9,
    // A or B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i)
    {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 hex digits, 36 characters
        // in all. These match the dash positions 8, 13, 18 and 23 that isUserId checks.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    return text;
}

std::string xorString(int key, const std::string& bytes)
{
    // Only the key's low byte is used, so keys 0x1AB and 0xAB give the same output. Applying the
    // same byte twice restores the input, which is why scrambling and unscrambling are the same
    // call.
    const unsigned char low = static_cast<unsigned char>(key & 0xFF);
    std::string out(bytes);
    for (char& c : out)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ low);
    return out;
}

std::string xorString(int key, const char* text)
{
    if (text == nullptr)
        return std::string();
    return xorString(key, std::string(text));
}

std::string encryptedString(const std::string& text)
{
    return xorString(ShellSettings::get().scrambleValue, text);
}

std::string stringWidthEncryptedData(const std::string& data)
{
    return xorString(ShellSettings::get().scrambleValue, data);
}

std::unique_ptr<VelmorUserInfo> VelmorUserInfo::velmorUserInfo()
{
    std::unique_ptr<VelmorUserInfo> info(new VelmorUserInfo());
    const std::string record = UserDefaultAccess::getString(kRecordKey, std::string());
    // An empty record skips unarchive and logs nothing. A non-empty record that fails is
    // overwritten by the new id saved below.
    if (!record.empty() && unarchive(record, &info->_userUUID))
        return info;
    if (!record.empty())
        e2d::log("shell: the stored user id cannot be read; a new one is made");
    info->_userUUID = applicationPrefix() + UUID();
    info->save();
    return info;
}

std::string VelmorUserInfo::applicationPrefix()
{
    return "QKV";
}

void VelmorUserInfo::save()
{
    UserDefaultAccess::setString(kRecordKey, archive(_userUUID));
}

std::string VelmorUserInfo::archive(const std::string& userUUID)
{
    const std::string scrambled = encryptedString(userUUID);
    e2d::ValueMap record;
    // The scrambled bytes can take any value, so they are base64-encoded before being stored as a
    // property-list string.
    record[kUuidKey] = e2d::Value(e2d::base64Encode(
        reinterpret_cast<const unsigned char*>(scrambled.data()), scrambled.size()));
    return e2d::plist::writeXml(e2d::Value(std::move(record)));
}

bool VelmorUserInfo::unarchive(const std::string& record, std::string* userUUID)
{
    const e2d::ValueMap map = e2d::plist::readMap(record.data(), record.size());
    const auto found = map.find(kUuidKey);
    // A missing key or a value that is not a string, such as a number, makes the record count as
    // damaged.
    if (found == map.end() || found->second.getType() != e2d::Value::Type::STRING)
        return false;
    const std::string& text = found->second.asString();
    unsigned char* decoded = nullptr;
    const int length = e2d::base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                         static_cast<unsigned int>(text.size()), &decoded);
    if (decoded == nullptr)
        return false;
    // The decoded buffer belongs to this function and is released with std::free once it has been
    // copied.
    const std::string bytes(reinterpret_cast<const char*>(decoded), static_cast<size_t>(length));
    std::free(decoded);
    // Only an id passes: that also refuses bytes that are not UTF-8.
    const std::string id = stringWidthEncryptedData(bytes);
    if (!isUserId(id))
        return false;
    *userUUID = id;
    return true;
}

bool VelmorUserInfo::isUserId(const std::string& text)
{
    const std::string prefix = applicationPrefix();
    // With the three-character prefix, only 39-character texts get as far as the character check.
    if (text.size() != prefix.size() + 36 || text.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = 0; i < 36; ++i)
    {
        const char c = text[prefix.size() + i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !isUpperHex(c))
            return false;
    }
    return true;
}

std::string VelmorUserInfo::velmorAPIHost() const
{
    return ShellSettings::get().apiHost;
}

std::string VelmorUserInfo::velmorFmsHost() const
{
    return ShellSettings::get().getConfigHost();
}

HostReachability& VelmorUserInfo::velmorAPIReachability()
{
    // Created on the first call with the host setting as it stands then. The same probe is
    // returned afterwards even if the setting changes.
    if (!_apiReachability)
        _apiReachability.reset(new HostReachability(velmorAPIHost()));
    return *_apiReachability;
}

HostReachability& VelmorUserInfo::velmorFmsReachability()
{
    if (!_fmsReachability)
        _fmsReachability.reset(new HostReachability(velmorFmsHost()));
    return *_fmsReachability;
}

void VelmorUserInfo::confirm(const char* key, RemoteHandler handler,
                             ShellRunLoop::OwnerToken owner)
{
    // Every remote key is looked up together with applicationPrefix(). The handler and owner are
    // passed on unchanged.
    RemoteConfig::getInstance()->query(applicationPrefix(), key, std::move(handler),
                                       std::move(owner));
}

void VelmorUserInfo::confirmWhichNewAppAvailableWithHandler(RemoteHandler handler,
                                                            ShellRunLoop::OwnerToken owner)
{
    confirm(RemoteKeys::kNewApp, std::move(handler), std::move(owner));
}

void VelmorUserInfo::confirmWhichGenuineAdAvailableWithHandler(RemoteHandler handler,
                                                               ShellRunLoop::OwnerToken owner)
{
    confirm(RemoteKeys::kGenuineAd, std::move(handler), std::move(owner));
}

void VelmorUserInfo::confirmWhichAdSplashWithHandler(RemoteHandler handler,
                                                     ShellRunLoop::OwnerToken owner)
{
    confirm(RemoteKeys::kAdSplash, std::move(handler), std::move(owner));
}
