#include <cstring>

#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/frame_qtn_lan_status.h"
#include "app/messages_ui.h"
#include "discovery/find_services.h"
#include "discovery/search_rules.h"
#include "monitor/service_thread_ui.h"
#include "settings/user_settings.h"

namespace {

const char* const SERVICE_NAME = "_chronex._tcp.local";

// Octets from the network, one character each.
wxString Latin1(const char* text, size_t length) { return wxString(text, wxConvISO8859_1, length); }

void SetStatus(frame_qtn_lan_status* f, const wxString& text) {
    if (f->GetStatusBar()) f->SetStatusText(text, 0);
}

}  // namespace

void frame_qtn_lan_status::OnSearch(wxCommandEvent& event) {
    if (qtnServiceThread::m_counter != 0) {
        qtn::ShowInfo(this, _("Searching is in progress.Please wait some seconds..."));
        return;
    }
    const wxString text = m_maxResultsCtrl->GetValue();
    if (qtn::IsMaxResultRefused(text)) {
        qtn::ShowError(this, _("Max. result value may not be \"0\" or empty!"));
        return;
    }
    SetStatus(this, _("Scanning for CHRONEXS..."));
    const wxString normalized = qtn::NormalizedMaxResultText(text);
    if (normalized != text) m_maxResultsCtrl->ChangeValue(normalized);
    m_deviceList->DeleteAllItems();

    SearchChronexs();

    if (!m_devices.IsEmpty()) {
        ShowQTN_SERVICE_RESULT(m_devices, FILTER_SHOW_ALL);
        SelectItem(0);
    } else {
        m_detailsBox->Clear();
        m_detailsBox->Append(_("No CHRONEXS found"));
    }
    for (size_t i = 0; i < m_devices.GetCount(); ++i)
        UpdateItem(this, &m_devices[i]->m_services, static_cast<unsigned>(i), m_findProtocolsTimeout);
    SetStatus(this, wxEmptyString);
}

bool frame_qtn_lan_status::SearchChronexs() {
    SetStatus(this, _("Searching for devices..."));
    ClearDeviceArray(true);

    QTN_SERVICE_RESULT result;
    result.entries = nullptr;
    result.count = 0;
    result.max_entries = static_cast<uint16_t>(qtn::MaxResultsForSearch(m_maxResultsCtrl->GetValue()));
    bool outcome = false;
    if (malloc_qtn_service_memory(&result)) {
        if (find_services(SERVICE_NAME, &result, m_findServicesTimeout) == 1) outcome = GetDeviceInformation(&result);
        free_qtn_service_memory(&result);
    }
    SetStatus(this, wxEmptyString);
    return outcome;
}

bool frame_qtn_lan_status::GetDeviceInformation(QTN_SERVICE_RESULT* result) {
    if (!result || !result->entries) return !m_devices.IsEmpty();
    const size_t count = result->count < result->max_entries ? result->count : result->max_entries;
    for (size_t i = 0; i < count; ++i) {
        const QTN_SERVICE_ENTRY& entry = result->entries[i];
        const wxString address = Latin1(entry.ipv4, strnlen(entry.ipv4, sizeof entry.ipv4));
        const wxString ipv6 = Latin1(entry.ipv6, strnlen(entry.ipv6, sizeof entry.ipv6));
        const wxString text = entry.txt ? Latin1(entry.txt, strlen(entry.txt)) : wxString();

        QTN_DEVICE* known = DeviceExists(address);
        if (known) {
            // Probes read the remote display port; it changes under their lock.
            wxCriticalSectionLocker lock(m_devicesLock);
            if (ExtractValuesFromText(known, text)) {
                known->m_address = address;
                known->m_ipv6Address = ipv6;
                known->m_imageId = GetImageIdByModel(known->m_model);
            }
            continue;
        }
        QTN_DEVICE* fresh = CreateQtnDevice();
        if (!ExtractValuesFromText(fresh, text)) {
            delete fresh;
            continue;
        }
        fresh->m_address = address;
        fresh->m_ipv6Address = ipv6;
        fresh->m_imageId = GetImageIdByModel(fresh->m_model);
        wxCriticalSectionLocker lock(m_devicesLock);
        m_devices.Add(fresh);
    }
    return !m_devices.IsEmpty();
}

void frame_qtn_lan_status::AddChronexToResult(const wxString& address, const wxString& text, bool manual) {
    QTN_DEVICE* device = CreateQtnDevice();
    ExtractValuesFromText(device, text);
    device->m_address = address;
    device->m_imageId = GetImageIdByModel(device->m_model);
    device->m_manuallyAdded = manual;
    if (manual && device->m_product == "n/a" && device->m_model == "n/a") {
        device->m_product = "custom";
        device->m_model = "device";
    }
    device->m_savedToConfig = true;
    size_t index = 0;
    {
        // Running probes read the array; it grows under their lock.
        wxCriticalSectionLocker lock(m_devicesLock);
        m_devices.Add(device);
        index = m_devices.GetCount() - 1;
    }
    UpdateItem(this, &device->m_services, static_cast<unsigned>(index), m_findProtocolsTimeout);
}

void frame_qtn_lan_status::OnTimerEvent(wxTimerEvent& event) {
    // A search destroys records. Probes hold a record's index and mask, and an open pop-up
    // menu or edit dialog holds m_selectedItem: this turn is skipped, the next one comes.
    if (qtnServiceThread::m_counter == 0 && m_selectionHolds == 0) {
        SearchChronexs();
        ShowQTN_SERVICE_RESULT(m_devices, FILTER_SHOW_ALL);
    }
    StartTimer();
}

bool frame_qtn_lan_status::StartTimer() {
    // Intervals a hand-edited file may hold (0, other negatives, more than the timer's
    // millisecond count takes) are switched off or capped there, never run without pause.
    const long seconds = qtn::EffectiveAutorefreshSeconds(static_cast<long>(m_autorefreshInterval));
    if (seconds <= 0) {
        if (m_refreshTimer) m_refreshTimer->Stop();
        return false;
    }
    if (!m_refreshTimer) m_refreshTimer = new wxTimer(this, ID_REFRESH_TIMER);
    // One turn at a time, armed again when the search is over: a search blocks for its
    // listening window, and a period shorter than that would leave no pause between them.
    m_refreshTimer->StartOnce(static_cast<int>(seconds * 1000));
    return true;
}

void frame_qtn_lan_status::OnMaxResultKillFocus(wxFocusEvent& event) {
    if (qtn::IsMaxResultRefused(m_maxResultsCtrl->GetValue()))
        m_maxResultsCtrl->ChangeValue(wxString::Format("%u", qtn::DEFAULT_MAX_RESULTS));
}
