/*
 * Holds the process-wide shell settings in one instance made on first use, whose constructor reads
 * the player options from the environment. One host splitter is shared by the validity check, the
 * host-name lookup and the loopback test, so all three agree on what a host is. Resetting replaces
 * the whole instance with a freshly made one, which reads the environment again. Fill switches are
 * looked up by ad kind and network letter.
 */
#include "base/ShellSettings.h"

#include <cstdlib>

#include "foundation/base/Log.h"

namespace {

bool isHostNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
           || c == '.';
}

bool isAddressChar(char c)
{
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':'
           || c == '.';
}

/** Splits "host[:port]" or "[address][:port]"; false when the shape is wrong. */
bool splitHostOption(const std::string& option, std::string* host, std::string* port)
{
    if (option.empty())
        return false;
    std::string::size_type hostEnd;
    if (option[0] == '[')
    {
        const std::string::size_type close = option.find(']');
        // A closing bracket with at least one character inside is required: "[]" has close at 1
        // and is refused.
        if (close == std::string::npos || close < 2)
            return false;
        for (std::string::size_type i = 1; i < close; ++i)
        {
            if (!isAddressChar(option[i]))
                return false;
        }
        *host = option.substr(1, close - 1);
        // Only the end of the option or a ':' may follow the bracket, so "[::1]x" is refused
        // below.
        hostEnd = close + 1;
    }
    else
    {
        // An unbracketed host ends at the first colon, so a bare "::1" gives an empty host and is
        // refused; such addresses need brackets.
        hostEnd = option.find(':');
        if (hostEnd == std::string::npos)
            hostEnd = option.size();
        if (hostEnd == 0)
            return false;
        for (std::string::size_type i = 0; i < hostEnd; ++i)
        {
            if (!isHostNameChar(option[i]))
                return false;
        }
        *host = option.substr(0, hostEnd);
    }
    if (hostEnd == option.size())
    {
        port->clear();
        return true;
    }
    if (option[hostEnd] != ':')
        return false;
    *port = option.substr(hostEnd + 1);
    // At most five digits keeps the value far inside a long, and leading zeros pass: "host:0080"
    // gives port 80.
    if (port->empty() || port->size() > 5)
        return false;
    long value = 0;
    for (char c : *port)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    // Port 0 and values such as "70000" are refused.
    return value >= 1 && value <= 65535;
}

} // namespace

ShellSettings& ShellSettings::get()
{
    static ShellSettings settings;
    return settings;
}

void ShellSettings::resetToDefaults()
{
    ShellSettings& settings = get();
    // Assigning a new object replaces every field, the configuration host and the Game Center flag
    // included, with values read from the environment now.
    settings = ShellSettings();
}

ShellSettings::ShellSettings()
{
    readEnvironment();
}

void ShellSettings::readEnvironment()
{
    const char* host = std::getenv("VELMOR_CONFIG_HOST");
    // Cleared first, so an unset variable leaves no host from an earlier read.
    _configHost.clear();
    if (host != nullptr)
        setConfigHost(host);
    const char* gameCenter = std::getenv("VELMOR_GAMECENTER");
    // Only the exact value "0" switches Game Center off; unset, empty or "00" leave it on.
    gameCenterEnabled = !(gameCenter != nullptr && std::string(gameCenter) == "0");
}

bool ShellSettings::isValidHostOption(const std::string& option)
{
    std::string host, port;
    return splitHostOption(option, &host, &port);
}

std::string ShellSettings::hostName(const std::string& option)
{
    std::string host, port;
    if (!splitHostOption(option, &host, &port))
        return std::string();
    return host;
}

bool ShellSettings::isLoopbackHost(const std::string& option)
{
    const std::string host = hostName(option);
    // Compared on the host part alone, so "[::1]:8080" and "localhost:80" both match.
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

bool ShellSettings::setConfigHost(const std::string& option)
{
    if (isValidHostOption(option))
    {
        _configHost = option;
        return true;
    }
    // A refused value never keeps an earlier host.
    _configHost.clear();
    if (!option.empty())
    {
        e2d::log("shell: the configuration host is not HOST[:PORT]; the game runs without "
                 "remote configuration");
    }
    return false;
}

std::string ShellSettings::storePageAddress() const
{
    return "https://store.example.com/velmor/app/id" + storeId;
}

bool ShellSettings::ClientFill::fills(Kind kind, const std::string& network) const
{
    switch (kind)
    {
    case Kind::Interstitial:
        // Each kind knows three network letters; any other letter, such as "A" for an
        // interstitial, answers false.
        return network == "I" ? interstitialI : network == "N" ? interstitialN
                                              : network == "G" && interstitialG;
    case Kind::Video:
        return network == "A" ? videoA : network == "U" ? videoU : network == "M" && videoM;
    case Kind::Rectangle:
        return network == "N" ? rectangleN : network == "G" ? rectangleG
                                           : network == "I" && rectangleI;
    }
    return false;
}
