// The per-user settings file (~/.<application name>.conf) and the rules around it.
// No window code: the main window and the settings dialog create a short-lived
// qtnLanstatusUserSettings, copy what they need and let it go, which writes the file.
#pragma once

#include <wx/fileconf.h>
#include <wx/string.h>

namespace qtn {

// Path of the settings file: the per-user data directory with ".conf" appended.
wxString SettingsFilePath();

// Deletes the settings file; false when it could not be removed (also when it is missing).
bool DeleteSettingsFile();

// The tool command templates of the desktop the program runs on, chosen from the
// presence of KDE_FULL_SESSION (tested first) or GNOME_DESKTOP_SESSION_ID.
struct ToolTemplates {
    wxString ssh;
    wxString browser;
};
ToolTemplates DesktopToolTemplates();

extern const char* const DEFAULT_SSH_USERNAME;  // "root"

// The automatic search period to arm the timer with, from a stored AutorefreshInterval:
// -1 means no automatic search. Only a hand-edited file holds values other than -1 and
// the dialog's choices: 0 and other negative values mean off, and periods too long for
// the timer's millisecond count are capped, so the period can never wrap to a tiny one.
long EffectiveAutorefreshSeconds(long stored);
extern const long MAX_AUTOREFRESH_SECONDS;

// The two passwords of the remote display client: the login password and the password the
// packet key is made from. The program reads them from the settings file (with these
// defaults when the file has none) and never writes, logs or shows them; a value the user
// put into the file stays there.
extern const char* const KEY_REMOTE_DISPLAY_PASSWORD;             // "RemoteDisplayPassword"
extern const char* const KEY_REMOTE_DISPLAY_ENCRYPTION_PASSWORD;  // "RemoteDisplayEncryptionPassword"
extern const char* const DEFAULT_REMOTE_DISPLAY_PASSWORD;
extern const char* const DEFAULT_REMOTE_DISPLAY_ENCRYPTION_PASSWORD;
struct RemoteDisplayPasswords {
    wxString login;
    wxString encryption;
};
// Reads them without writing the settings file.
RemoteDisplayPasswords ReadRemoteDisplayPasswords();

}  // namespace qtn

class qtnLanstatusUserSettings : public wxFileConfig {
public:
    // Opens the settings file (a missing file is an empty configuration); with load,
    // reads every key into the members.
    explicit qtnLanstatusUserSettings(bool load);
    // Saves the members, then the base class writes the file back.
    ~qtnLanstatusUserSettings() override;

    void LoadConfig();
    void SaveConfig();

    wxString m_sshToolPath;      // effective: the desktop's template while m_useDefaults
    wxString m_browserToolPath;  // effective
    wxString m_sshUsername;      // effective
    wxString m_storedSshToolPath;      // as found in the file, or the desktop's template
    wxString m_storedBrowserToolPath;  // as found in the file, or the desktop's template
    wxString m_storedSshUsername;      // as found in the file, or "root"
    bool m_useDefaults = true;
    bool m_initialSearch = true;
    long m_findServicesTimeout = 2;
    long m_findProtocolsTimeout = 2;
    long m_autorefreshInterval = -1;
    int m_firstBoot = 0;
    long m_leftDoubleClickAction = 1;
    // Read only: SaveConfig leaves both keys of the file as they are.
    wxString m_remoteDisplayPassword;
    wxString m_remoteDisplayEncryptionPassword;

protected:
    // Readers that treat a value of the wrong type as missing; they never log.
    long ReadLong(const wxString& key, long defaultValue) const;
    bool ReadBool(const wxString& key, bool defaultValue) const;
    wxString ReadString(const wxString& key, const wxString& defaultValue) const;
};
