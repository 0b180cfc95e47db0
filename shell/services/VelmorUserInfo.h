#pragma once

#include <memory>
#include <string>

#include "base/ShellRunLoop.h"
#include "services/RemoteConfig.h"

/**
 * Whether a host can be asked: a host is reachable when it is named (the shell asks no network
 * about it; a request that then fails is a transport failure of its own).
 */
class HostReachability
{
public:
    explicit HostReachability(std::string host) : _host(std::move(host)) {}
    const std::string& getHost() const { return _host; }
    bool isReachable() const { return !_host.empty(); }

private:
    std::string _host;
};

/**
 * The installation's user id and the three remote-configuration queries.
 *
 * The id is "QKV" followed by an upper-case version-4 UUID. It is kept under the user-default key
 * "user_info" as an XML property list {"user_uuid": base64 of the id's bytes scrambled with
 * `xorString`}, never in plain text. `velmorUserInfo` reads the record on every call; a missing
 * record makes and saves a new id, and so does a damaged one (with one log line).
 */
class VelmorUserInfo
{
public:
    /** A new object from the stored record (or with a new, saved id). */
    static std::unique_ptr<VelmorUserInfo> velmorUserInfo();
    /** "QKV", the start of every id and the middle segment of every remote path. */
    static std::string applicationPrefix();

    /** Writes the record and flushes the store. */
    void save();

    const std::string& userUUID() const { return _userUUID; }
    std::string velmorAPIHost() const;
    std::string velmorFmsHost() const;
    /** The probes of the two hosts, made on first use and kept. */
    HostReachability& velmorAPIReachability();
    HostReachability& velmorFmsReachability();

    /** The remote values POPNEW01, END01 and SPL01 (see RemoteConfig for what the handler
     *  gets). A handler whose owner is gone by the time the answer comes is not called. */
    void confirmWhichNewAppAvailableWithHandler(RemoteHandler handler,
                                                ShellRunLoop::OwnerToken owner = {});
    void confirmWhichGenuineAdAvailableWithHandler(RemoteHandler handler,
                                                   ShellRunLoop::OwnerToken owner = {});
    void confirmWhichAdSplashWithHandler(RemoteHandler handler,
                                         ShellRunLoop::OwnerToken owner = {});

    /** The record's text for an id. */
    static std::string archive(const std::string& userUUID);
    /** The id in a record; false when the record is damaged (not a property list, no base64
     *  text, not UTF-8, not an id). */
    static bool unarchive(const std::string& record, std::string* userUUID);
    /** Whether the text is "QKV" and an upper-case UUID. */
    static bool isUserId(const std::string& text);

private:
    VelmorUserInfo() = default;
    void confirm(const char* key, RemoteHandler handler, ShellRunLoop::OwnerToken owner);

    std::string _userUUID;
    std::unique_ptr<HostReachability> _apiReachability;
    std::unique_ptr<HostReachability> _fmsReachability;
};

/** A new upper-case version-4 UUID ("XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX") from getrandom. */
std::string UUID();

/** The text's bytes scrambled with the settings' scramble value (same length). */
std::string encryptedString(const std::string& text);
/** The bytes unscrambled with the same value. */
std::string stringWidthEncryptedData(const std::string& data);
/** Byte i of the result is byte i of the text XOR the key's low byte; no text gives "". */
std::string xorString(int key, const char* text);
std::string xorString(int key, const std::string& bytes);
