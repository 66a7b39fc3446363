#include "views/shared/SymbolGlyphs.h"

#include "platform/Log.h"

#include <QHash>
#include <QSet>

namespace tanvo {

namespace {

const QHash<QString, QString>& table()
{
    static const QHash<QString, QString> entries{
        // Onboarding and terms.
        {QStringLiteral("cpu"), QStringLiteral("memory")},
        {QStringLiteral("text.alignleft"), QStringLiteral("format_align_left")},
        {QStringLiteral("text.justify"), QStringLiteral("format_align_justify")},
        {QStringLiteral("text.book.closed"), QStringLiteral("menu_book")},
        {QStringLiteral("books.vertical"), QStringLiteral("library_books")},
        {QStringLiteral("lock.shield"), QStringLiteral("security")},
        {QStringLiteral("speaker.wave.2.fill"), QStringLiteral("volume_up")},
        {QStringLiteral("rectangle.dashed.badge.record"), QStringLiteral("screen_share")},
        {QStringLiteral("bell.fill"), QStringLiteral("notifications")},
        {QStringLiteral("calendar.badge.checkmark"), QStringLiteral("event_available")},
        {QStringLiteral("lock.open"), QStringLiteral("lock_open")},
        {QStringLiteral("waveform.and.person.filled"), QStringLiteral("record_voice_over")},
        {QStringLiteral("stop.circle.fill"), QStringLiteral("stop_circle")},
        {QStringLiteral("mic.circle.fill"), QStringLiteral("mic")},
        {QStringLiteral("airpods.max"), QStringLiteral("headphones")},
        {QStringLiteral("person.wave.2.fill"), QStringLiteral("interpreter_mode")},
        {QStringLiteral("speaker.wave.2.bubble.fill"), QStringLiteral("surround_sound")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("info")},
        {QStringLiteral("paintbrush.fill"), QStringLiteral("brush")},
        {QStringLiteral("circle.lefthalf.filled"), QStringLiteral("contrast")},
        {QStringLiteral("moon.fill"), QStringLiteral("dark_mode")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron_left")},
        {QStringLiteral("checkmark.square.fill"), QStringLiteral("check_box")},
        {QStringLiteral("square"), QStringLiteral("check_box_outline_blank")},
        // Co-pilot window.
        {QStringLiteral("waveform"), QStringLiteral("graphic_eq")},
        {QStringLiteral("waveform.slash"), QStringLiteral("mic_off")},
        {QStringLiteral("circle"), QStringLiteral("radio_button_unchecked")},
        {QStringLiteral("bookmark.fill"), QStringLiteral("bookmark")},
        {QStringLiteral("bookmark"), QStringLiteral("bookmark_border")},
        {QStringLiteral("questionmark.bubble.fill"), QStringLiteral("contact_support")},
        {QStringLiteral("questionmark.bubble"), QStringLiteral("help_outline")},
        {QStringLiteral("lightbulb.fill"), QStringLiteral("lightbulb")},
        {QStringLiteral("lightbulb"), QStringLiteral("lightbulb_outline")},
        {QStringLiteral("checkmark.shield.fill"), QStringLiteral("verified_user")},
        {QStringLiteral("checkmark.shield"), QStringLiteral("gpp_good")},
        {QStringLiteral("ear.badge.waveform"), QStringLiteral("hearing")},
        {QStringLiteral("arrow.up.circle.fill"), QStringLiteral("arrow_circle_up")},
        {QStringLiteral("arrow.up.right.square"), QStringLiteral("open_in_new")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("verified")},
        {QStringLiteral("questionmark.diamond.fill"), QStringLiteral("help")},
        {QStringLiteral("wand.and.stars"), QStringLiteral("auto_fix_high")},
        {QStringLiteral("person.crop.circle.badge.questionmark"), QStringLiteral("person_search")},
        // Sections of the main window.
        {QStringLiteral("sun.max.fill"), QStringLiteral("wb_sunny")},
        {QStringLiteral("person.3.fill"), QStringLiteral("groups")},
        {QStringLiteral("star.fill"), QStringLiteral("star")},
        {QStringLiteral("star"), QStringLiteral("star_border")},
        {QStringLiteral("checklist"), QStringLiteral("checklist")},
        {QStringLiteral("hand.raised.fill"), QStringLiteral("back_hand")},
        {QStringLiteral("scale.3d"), QStringLiteral("balance")},
        {QStringLiteral("arrow.uturn.forward.circle.fill"), QStringLiteral("redo")},
        {QStringLiteral("chart.xyaxis.line"), QStringLiteral("show_chart")},
        {QStringLiteral("bubble.left.and.bubble.right.fill"), QStringLiteral("forum")},
        {QStringLiteral("note.text"), QStringLiteral("description")},
        {QStringLiteral("person.crop.rectangle.stack.fill"), QStringLiteral("contacts")},
        {QStringLiteral("briefcase.fill"), QStringLiteral("work")},
        {QStringLiteral("folder.badge.gearshape"), QStringLiteral("folder_special")},
        // Shell chrome.
        {QStringLiteral("brain.head.profile"), QStringLiteral("psychology")},
        {QStringLiteral("sidebar.left"), QStringLiteral("view_sidebar")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        // Search and the semantic palette.
        {QStringLiteral("magnifyingglass.circle"), QStringLiteral("search")},
        {QStringLiteral("sparkle.magnifyingglass"), QStringLiteral("find_in_page")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("warning")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("help_outline")},
        {QStringLiteral("arrow.right.circle"), QStringLiteral("arrow_forward")},
        {QStringLiteral("doc.text.fill"), QStringLiteral("description")},
        {QStringLiteral("person.crop.circle.fill"), QStringLiteral("account_circle")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder")},
        {QStringLiteral("xmark"), QStringLiteral("close")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("cancel")},
        {QStringLiteral("gearshape"), QStringLiteral("settings")},
        {QStringLiteral("eject.circle"), QStringLiteral("eject")},
        {QStringLiteral("play.fill"), QStringLiteral("play_arrow")},
        {QStringLiteral("pause.fill"), QStringLiteral("pause")},
        {QStringLiteral("stop.fill"), QStringLiteral("stop")},
        {QStringLiteral("play.circle.fill"), QStringLiteral("play_circle")},
        {QStringLiteral("pause.circle.fill"), QStringLiteral("pause_circle")},
        {QStringLiteral("record.circle.fill"), QStringLiteral("radio_button_checked")},
        {QStringLiteral("record.circle"), QStringLiteral("radio_button_checked")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("edit_note")},
        {QStringLiteral("waveform.badge.mic"), QStringLiteral("graphic_eq")},
        {QStringLiteral("waveform.and.mic"), QStringLiteral("settings_voice")},
        {QStringLiteral("arrow.right"), QStringLiteral("arrow_forward")},
        {QStringLiteral("calendar.badge.clock"), QStringLiteral("event")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("refresh")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("sync")},
        {QStringLiteral("arrow.up.forward.app"), QStringLiteral("open_in_new")},
        {QStringLiteral("calendar.badge.exclamationmark"), QStringLiteral("event_busy")},
        {QStringLiteral("calendar"), QStringLiteral("calendar_today")},
        {QStringLiteral("macwindow"), QStringLiteral("web_asset")},
        {QStringLiteral("macwindow.on.rectangle"), QStringLiteral("picture_in_picture")},
        {QStringLiteral("info.circle"), QStringLiteral("info")},
        {QStringLiteral("power"), QStringLiteral("power_settings_new")},
        {QStringLiteral("arrow.clockwise.circle.fill"), QStringLiteral("restart_alt")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("download_for_offline")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("download")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("check_circle_outline")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check_circle")},
        {QStringLiteral("scissors"), QStringLiteral("content_cut")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron_right")},
        {QStringLiteral("chevron.down"), QStringLiteral("expand_more")},
        {QStringLiteral("plus"), QStringLiteral("add")},
        {QStringLiteral("trash"), QStringLiteral("delete")},
        {QStringLiteral("mic.fill"), QStringLiteral("mic")},
        {QStringLiteral("sparkles"), QStringLiteral("auto_awesome")},
        {QStringLiteral("line.3.horizontal.decrease.circle"), QStringLiteral("filter_list")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning")},
        {QStringLiteral("doc.text"), QStringLiteral("article")},
        {QStringLiteral("person.fill"), QStringLiteral("person")},
        {QStringLiteral("clock"), QStringLiteral("schedule")},
        {QStringLiteral("flag.fill"), QStringLiteral("flag")},
        {QStringLiteral("tag"), QStringLiteral("sell")},
        {QStringLiteral("link"), QStringLiteral("link")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("ios_share")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("content_copy")},
        // Meeting detail.
        {QStringLiteral("person.2"), QStringLiteral("people")},
        {QStringLiteral("pencil"), QStringLiteral("edit")},
        {QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("forum")},
        {QStringLiteral("arrow.trianglehead.2.clockwise"), QStringLiteral("autorenew")},
        {QStringLiteral("speaker.wave.2"), QStringLiteral("volume_up")},
        {QStringLiteral("headphones"), QStringLiteral("headphones")},
        {QStringLiteral("speaker.slash"), QStringLiteral("volume_off")},
        {QStringLiteral("folder"), QStringLiteral("folder_open")},
        {QStringLiteral("person.2.wave.2"), QStringLiteral("record_voice_over")},
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral("unfold_more")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("waveform.circle"), QStringLiteral("graphic_eq")},
        {QStringLiteral("waveform.badge.magnifyingglass"), QStringLiteral("manage_search")},
        {QStringLiteral("text.alignleft"), QStringLiteral("notes")},
        // Model management and the settings window.
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("replay")},
        {QStringLiteral("arrow.triangle.merge"), QStringLiteral("merge_type")},
        {QStringLiteral("bell.badge"), QStringLiteral("notification_important")},
        {QStringLiteral("bell.slash.fill"), QStringLiteral("notifications_off")},
        {QStringLiteral("checkmark.seal"), QStringLiteral("verified")},
        {QStringLiteral("cloud.fill"), QStringLiteral("cloud")},
        {QStringLiteral("externaldrive.fill"), QStringLiteral("storage")},
        {QStringLiteral("eye"), QStringLiteral("visibility")},
        {QStringLiteral("eye.fill"), QStringLiteral("visibility")},
        {QStringLiteral("eye.slash"), QStringLiteral("visibility_off")},
        {QStringLiteral("icloud.fill"), QStringLiteral("cloud")},
        {QStringLiteral("key.fill"), QStringLiteral("vpn_key")},
        {QStringLiteral("list.bullet"), QStringLiteral("format_list_bulleted")},
        {QStringLiteral("list.bullet.rectangle.portrait"), QStringLiteral("list_alt")},
        {QStringLiteral("minus"), QStringLiteral("remove")},
        {QStringLiteral("minus.circle"), QStringLiteral("remove_circle_outline")},
        {QStringLiteral("minus.circle.fill"), QStringLiteral("remove_circle")},
        {QStringLiteral("plus.circle"), QStringLiteral("add_circle_outline")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("add_circle")},
        {QStringLiteral("rectangle.stack.fill.badge.minus"), QStringLiteral("layers_clear")},
        {QStringLiteral("speaker.slash.fill"), QStringLiteral("volume_off")},
        {QStringLiteral("theatermasks"), QStringLiteral("theater_comedy")},
        {QStringLiteral("trash.circle"), QStringLiteral("delete_outline")},
        {QStringLiteral("trash.fill"), QStringLiteral("delete")},
        {QStringLiteral("wand.and.sparkles"), QStringLiteral("auto_fix_high")},
        {QStringLiteral("wrench.and.screwdriver"), QStringLiteral("build")},
    };
    return entries;
}

}  // namespace

QString SymbolGlyphs::glyph(const QString& symbolName)
{
    const auto found = table().constFind(symbolName);
    if (found != table().constEnd())
        return *found;
    static QSet<QString> reported;
    if (!symbolName.isEmpty() && !reported.contains(symbolName)) {
        reported.insert(symbolName);
        Log::write(QStringLiteral("⚠️"), QStringLiteral("Icon"), QStringLiteral("no glyph for symbol ") + symbolName);
    }
    return QStringLiteral("circle");
}

bool SymbolGlyphs::isKnown(const QString& symbolName)
{
    return table().contains(symbolName);
}

}  // namespace tanvo
