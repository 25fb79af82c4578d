// The service-account values the game is built with (advertisement key, analytics key, cloud
// application id and client key). They are settings: the environment variable named for each
// overrides the built-in default. Kept here only, never logged.
#pragma once

enum ServiceKeyId {
    kServiceKeyAds = 0,         // SKARVO_ADS_KEY: 32 lower-case hexadecimal digits
    kServiceKeyAnalytics,       // SKARVO_ANALYTICS_KEY: 20 upper-case letters and digits
    kServiceKeyCloudAppId,      // SKARVO_CLOUD_APP_ID: 40 letters and digits
    kServiceKeyCloudClientKey,  // SKARVO_CLOUD_CLIENT_KEY: 40 letters and digits
    kServiceKeyCount
};

const char* GetServiceKey(ServiceKeyId id);
