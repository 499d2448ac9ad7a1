#include "settings/user_settings.h"

#include <climits>
#include <cstdio>

#include <wx/stdpaths.h>
#include <wx/utils.h>

namespace {

const char* const KEY_FIRST_BOOT = "FirstBoot";
const char* const KEY_USE_DEFAULTS = "UseDefaults";
const char* const KEY_FIND_SERVICES_TIMEOUT = "FindServicesSocketTimeout";
const char* const KEY_FIND_PROTOCOLS_TIMEOUT = "FindProtocolsSocketTimeout";
const char* const KEY_AUTOREFRESH_INTERVAL = "AutorefreshInterval";
const char* const KEY_INITIAL_SEARCH = "InitialSearch";
const char* const KEY_SSH_TOOL_PATH = "SSHToolPath";
const char* const KEY_BROWSER_TOOL_PATH = "BrowserToolPath";
const char* const KEY_SSH_USERNAME = "SSHUsername";
const char* const KEY_LEFT_DB_CLICK = "LeftDBClick";

const long DEFAULT_TIMEOUT = 2;
const long AUTOREFRESH_OFF = -1;
const long DEFAULT_LEFT_DB_CLICK = 1;  // connect via SSH

}  // namespace

namespace qtn {

const char* const DEFAULT_SSH_USERNAME = "root";

const char* const KEY_REMOTE_DISPLAY_PASSWORD = "RemoteDisplayPassword";
const char* const KEY_REMOTE_DISPLAY_ENCRYPTION_PASSWORD = "RemoteDisplayEncryptionPassword";
const char* const DEFAULT_REMOTE_DISPLAY_PASSWORD = "plumquartz";
const char* const DEFAULT_REMOTE_DISPLAY_ENCRYPTION_PASSWORD = "Fjordlux";

RemoteDisplayPasswords ReadRemoteDisplayPasswords() {
    // A plain reader: nothing is changed, so its destruction writes nothing.
    wxFileConfig file(wxEmptyString, wxEmptyString, SettingsFilePath(), wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    file.SetExpandEnvVars(false);
    RemoteDisplayPasswords passwords;
    if (!file.Read(KEY_REMOTE_DISPLAY_PASSWORD, &passwords.login)) passwords.login = DEFAULT_REMOTE_DISPLAY_PASSWORD;
    if (!file.Read(KEY_REMOTE_DISPLAY_ENCRYPTION_PASSWORD, &passwords.encryption)) {
        passwords.encryption = DEFAULT_REMOTE_DISPLAY_ENCRYPTION_PASSWORD;
    }
    return passwords;
}

// The timer counts milliseconds in an int.
const long MAX_AUTOREFRESH_SECONDS = INT_MAX / 1000;

wxString SettingsFilePath() { return wxStandardPaths::Get().GetUserDataDir() + ".conf"; }

bool DeleteSettingsFile() { return std::remove(SettingsFilePath().utf8_str()) == 0; }

ToolTemplates DesktopToolTemplates() {
    // Only whether the variable exists counts, not what it holds.
    if (wxGetEnv("KDE_FULL_SESSION", nullptr))
        return {"konsole --noclose -e /bin/sh -c \"ssh [user]@[host]\"", "kfmclient [url]"};
    if (wxGetEnv("GNOME_DESKTOP_SESSION_ID", nullptr))
        return {"gnome-terminal -x /bin/bash -c \"ssh [user]@[host]\"", "gnome-open [url]"};
    return {"xterm -e \"ssh [user]@[host]\"", "x-www-browser [url]"};
}

long EffectiveAutorefreshSeconds(long stored) {
    if (stored <= 0) return AUTOREFRESH_OFF;
    if (stored > MAX_AUTOREFRESH_SECONDS) return MAX_AUTOREFRESH_SECONDS;
    return stored;
}

}  // namespace qtn

qtnLanstatusUserSettings::qtnLanstatusUserSettings(bool load)
    : wxFileConfig(wxEmptyString, wxEmptyString, qtn::SettingsFilePath(), wxEmptyString, wxCONFIG_USE_LOCAL_FILE) {
    // A new file is readable by the user alone; it may later hold the remote display passwords.
    SetUmask(0077);
    // Templates and passwords are taken literally: a '$' in them is not an environment variable.
    SetExpandEnvVars(false);
    if (load) LoadConfig();
}

qtnLanstatusUserSettings::~qtnLanstatusUserSettings() { SaveConfig(); }

long qtnLanstatusUserSettings::ReadLong(const wxString& key, long defaultValue) const {
    long value = 0;
    return Read(key, &value) ? value : defaultValue;
}

bool qtnLanstatusUserSettings::ReadBool(const wxString& key, bool defaultValue) const {
    // Read as a number: any value but 0 is true, as the toolkit itself reads it, but
    // without the toolkit's warning box for values other than 0 and 1.
    long value = 0;
    return Read(key, &value) ? value != 0 : defaultValue;
}

wxString qtnLanstatusUserSettings::ReadString(const wxString& key, const wxString& defaultValue) const {
    wxString value;
    return Read(key, &value) ? value : defaultValue;
}

void qtnLanstatusUserSettings::LoadConfig() {
    const long firstBoot = ReadLong(KEY_FIRST_BOOT, 0);
    m_firstBoot = (firstBoot >= INT_MIN && firstBoot <= INT_MAX) ? static_cast<int>(firstBoot) : 0;
    m_useDefaults = ReadBool(KEY_USE_DEFAULTS, true);
    m_findServicesTimeout = ReadLong(KEY_FIND_SERVICES_TIMEOUT, DEFAULT_TIMEOUT);
    m_findProtocolsTimeout = ReadLong(KEY_FIND_PROTOCOLS_TIMEOUT, DEFAULT_TIMEOUT);
    m_autorefreshInterval = ReadLong(KEY_AUTOREFRESH_INTERVAL, AUTOREFRESH_OFF);
    m_initialSearch = ReadBool(KEY_INITIAL_SEARCH, true);

    const qtn::ToolTemplates desktop = qtn::DesktopToolTemplates();
    m_storedSshToolPath = ReadString(KEY_SSH_TOOL_PATH, desktop.ssh);
    m_storedBrowserToolPath = ReadString(KEY_BROWSER_TOOL_PATH, desktop.browser);
    m_sshToolPath = m_useDefaults ? desktop.ssh : m_storedSshToolPath;
    m_browserToolPath = m_useDefaults ? desktop.browser : m_storedBrowserToolPath;

    m_storedSshUsername = ReadString(KEY_SSH_USERNAME, qtn::DEFAULT_SSH_USERNAME);
    m_sshUsername = m_useDefaults ? wxString(qtn::DEFAULT_SSH_USERNAME) : m_storedSshUsername;

    m_leftDoubleClickAction = ReadLong(KEY_LEFT_DB_CLICK, DEFAULT_LEFT_DB_CLICK);

    m_remoteDisplayPassword = ReadString(qtn::KEY_REMOTE_DISPLAY_PASSWORD, qtn::DEFAULT_REMOTE_DISPLAY_PASSWORD);
    m_remoteDisplayEncryptionPassword =
        ReadString(qtn::KEY_REMOTE_DISPLAY_ENCRYPTION_PASSWORD, qtn::DEFAULT_REMOTE_DISPLAY_ENCRYPTION_PASSWORD);
}

void qtnLanstatusUserSettings::SaveConfig() {
    Write(KEY_FIRST_BOOT, 1L);
    Write(KEY_USE_DEFAULTS, m_useDefaults);
    Write(KEY_FIND_SERVICES_TIMEOUT, m_findServicesTimeout);
    Write(KEY_FIND_PROTOCOLS_TIMEOUT, m_findProtocolsTimeout);
    Write(KEY_AUTOREFRESH_INTERVAL, m_autorefreshInterval);
    Write(KEY_INITIAL_SEARCH, m_initialSearch);
    // While the defaults are in use the user's own templates stay in the file untouched,
    // so switching the defaults off again brings them back.
    if (!m_useDefaults) {
        m_sshToolPath.Trim(true);
        m_browserToolPath.Trim(true);
        m_sshUsername.Trim(true);
        Write(KEY_SSH_TOOL_PATH, m_sshToolPath);
        Write(KEY_BROWSER_TOOL_PATH, m_browserToolPath);
        Write(KEY_SSH_USERNAME, m_sshUsername);
    }
    Write(KEY_LEFT_DB_CLICK, m_leftDoubleClickAction);
    // The remote display passwords are never written: the file keeps whatever the user put there.
}
