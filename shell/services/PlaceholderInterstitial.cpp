/*
 * Placeholder interstitial of one network. load only records the fill switch. show builds an
 * overlay sheet with one line and a "Close" button and retains it until dismissed. The destructor
 * dismisses, so the sheet is taken down with its client.
 */
#include "services/PlaceholderInterstitial.h"

#include "base/ShellSettings.h"
#include "overlay/OverlaySheet.h"
#include "overlay/ShellRoot.h"

PlaceholderInterstitial::PlaceholderInterstitial(std::string network)
    : _network(std::move(network))
{
}

PlaceholderInterstitial::~PlaceholderInterstitial()
{
    dismiss();
}

bool PlaceholderInterstitial::fills() const
{
    return ShellSettings::get().fill.fills(ShellSettings::ClientFill::Kind::Interstitial, _network);
}

bool PlaceholderInterstitial::load()
{
    _loaded = fills();
    return _loaded;
}

bool PlaceholderInterstitial::show(std::function<void()> closed)
{
    ShellRoot* root = ShellRoot::current();
    // Refused without a root, before a successful load, or while a sheet is already up.
    if (root == nullptr || !_loaded || _sheet != nullptr)
        return false;
    OverlaySheet* sheet = OverlaySheet::create(title());
    if (sheet == nullptr)
        return false;
    sheet->addLine("(an advertisement would be shown here)");
    // dismiss runs before `closed`, so inside `closed` isShowing is already false and a new show
    // can succeed.
    sheet->addButton("Close", [this, closed] {
        dismiss();
        if (closed)
            closed();
    });
    _sheet = sheet;
    _sheet->retain();
    root->presentSheet(sheet, nullptr);
    return true;
}

void PlaceholderInterstitial::dismiss()
{
    if (_sheet == nullptr)
        return;
    OverlaySheet* sheet = _sheet;
    // _sheet is cleared before the root dismisses, so a nested dismiss returns at once. The
    // release then balances the retain made in show.
    _sheet = nullptr;
    ShellRoot::dismissFromCurrent(sheet);
    sheet->release();
}
