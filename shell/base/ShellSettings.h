#pragma once

#include <cstddef>
#include <string>

/**
 * Every value of the shell that the phone build took from its ad, analytics and push clients or
 * from the maker's servers: client ids and keys (placeholders in the formats those clients
 * expect), the scramble value of the stored user id, the hosts, the store's id and page, the
 * length of a placeholder video, whether each placeholder client fills or fails, and the limits
 * of the remote-configuration requests.
 *
 * Keys and ids are handed to the placeholder clients only: nothing logs or records them.
 *
 * Player options, read from the environment when the settings are made (and again by
 * `resetToDefaults`): VELMOR_CONFIG_HOST=HOST[:PORT] names the configuration host (unset: none,
 * and the game runs offline); VELMOR_GAMECENTER=0 switches Game Center off.
 * Main thread only; code on other threads gets copies.
 */
class ShellSettings
{
public:
    /** Whether each placeholder client answers with an ad (true) or reports a failure. */
    struct ClientFill
    {
        bool bannerMediation = true;
        bool bannerN = true;
        bool bannerI = true;
        bool bannerG = true;
        bool iAd = true;
        bool interstitialI = true;
        bool interstitialN = true;
        bool interstitialG = true;
        bool rectangleN = true;
        bool rectangleG = true;
        bool rectangleI = true;
        /** A rewarded-video network that does not fill is started but cannot show. */
        bool videoA = true;
        bool videoU = true;
        bool videoM = true;
        bool adDialog = true;

        enum class Kind
        {
            Interstitial,
            Video,
            Rectangle,
        };
        /** The switch of one network's client of a kind; false for a network without one. */
        bool fills(Kind kind, const std::string& network) const;
    };

    /** Limits of one remote-configuration request. */
    struct NetworkLimits
    {
        long connectTimeoutMs = 5000;
        long totalTimeoutMs = 15000;
        std::size_t maxBodyBytes = 64 * 1024;
    };

    /** Ids and keys of the ad, video, push, analytics and attribution clients. */
    struct ClientIds
    {
        std::string pushApplicationId = "10000";
        std::string analyticsKey = "VELMORANALYTICS0KEY0";
        std::string mediationMediaCode = "100000";
        std::string networkIPublisherId = "10000";
        std::string networkIMediaId = "100000";
        std::string networkIBannerSpotId = "100001";
        std::string networkIInterstitialSpotId = "100002";
        std::string networkIRectangleSpotId = "100003";
        std::string networkNApiKey = "0000000000000000000000000000000000000001";
        std::string networkNBannerSpotId = "200001";
        std::string networkNInterstitialSpotId = "200002";
        std::string networkNRectangleApiKey = "0000000000000000000000000000000000000002";
        std::string networkNRectangleSpotId = "200003";
        std::string networkNRectangleEndApiKey = "0000000000000000000000000000000000000003";
        std::string networkNRectangleEndSpotId = "200004";
        std::string networkGBannerLocationId = "30001";
        std::string networkGRectangleLocationId = "30002";
        std::string videoAApplicationId = "app000000000000000001";
        std::string videoAZoneId = "vz000000000000000001";
        std::string videoUGameId = "40001";
        std::string videoMMediaId = "m00000000000000000000000000000001";
        std::string attributionMediaId = "00000000000000000000000000000001";
        std::string attributionCampaignId = "50001";
        std::string adDialogMediaCode = "VL000000001VLMR";
    };

    /** The settings of the process (made, from the environment, on first use). */
    static ShellSettings& get();
    /** Back to the defaults, the player options read again from the environment. */
    static void resetToDefaults();

    /** The configuration host as "host" or "host:port", or empty when none is set. */
    const std::string& getConfigHost() const { return _configHost; }
    /** Validates "HOST[:PORT]" (letters, digits, '-' and '.', or an address in brackets; port 1
     *  to 65535). A valid value becomes the host; anything else (empty included) leaves no
     *  host, with one log line for a value that is not empty. Answers whether a host is set. */
    bool setConfigHost(const std::string& option);
    /** Whether the value is a valid "HOST[:PORT]". */
    static bool isValidHostOption(const std::string& option);
    /** The host part of a valid option without its port and brackets ("::1" for "[::1]:80"). */
    static std::string hostName(const std::string& option);
    /** Plain http is allowed only for the loopback names (127.0.0.1, ::1, localhost). */
    static bool isLoopbackHost(const std::string& option);

    /** The maker's API host, which only the user info's second probe asks about; none. */
    std::string apiHost;
    /** Where the (dormant) house-ad pages would come from: a reserved name, as nothing is ever
     *  fetched from it (the pages are placeholders). */
    std::string houseAdHost = "house-ads.velmor.invalid";
    /** A CA bundle to trust instead of the system's store: a test seam, empty in a real run. */
    std::string caFile;
    /** A loopback configuration host is asked over plain http unless this is set (a test of the
     *  TLS checks sets it); every other host is asked over https only. */
    bool loopbackTls = false;
    NetworkLimits limits;
    /** The low byte scrambles the stored user id. */
    int scrambleValue = 0x3CA7;
    bool gameCenterEnabled = true;
    /** The application's store id and its store page, which ends in "id" and the id. */
    std::string storeId = "1000000001";
    std::string storePageAddress() const;
    double videoLengthSeconds = 5.0;
    /** How long the placeholder ad-dialog client takes to have content. */
    double adDialogLoadSeconds = 2.0;
    ClientIds ids;
    ClientFill fill;

private:
    ShellSettings();
    void readEnvironment();

    std::string _configHost;
};
