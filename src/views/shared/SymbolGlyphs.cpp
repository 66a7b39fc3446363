/*
 * Turns the dotted symbol names that views use into the names of glyphs in an icon font, through
 * one fixed table built on first use. A lookup that finds nothing still gives a drawable name, a
 * plain circle, and logs the symbol the first time it is asked for. The table is read only once
 * built; the record of symbols already logged is the one state that changes, and it lasts as long
 * as the process.
 */
#include "views/shared/SymbolGlyphs.h"

#include "platform/Log.h"

#include <QHash>
#include <QSet>

namespace tanvo {

namespace {

// The one table behind both the lookup and the check, so the two cannot disagree about which
// symbols exist. It sits in a function rather than at namespace scope, so it is built at the first
// call, not during program start, and static initialisation order does not matter to a caller.
const QHash<QString, QString>& table()
{
    // Keys are whole symbol names, compared exactly and with case; values are glyph names. The
    // pairs follow no rule that code could apply: "bookmark.fill" gives "bookmark" and "bookmark"
    // gives "bookmark_border", yet "gearshape.fill" and "gearshape" both give "settings". So a new
    // variant of a symbol needs its own entry. The headings only group the entries for reading: a
    // symbol listed under one of them is found from everywhere. A key must appear once, since a
    // later entry with the same key replaces the earlier one without a word.
    static const QHash<QString, QString> entries{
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
        // Meeting list, its filters and rows, and the template library.
        {QStringLiteral("infinity"), QStringLiteral("all_inclusive")},
        {QStringLiteral("sun.max"), QStringLiteral("light_mode")},
        {QStringLiteral("calendar.circle"), QStringLiteral("calendar_month")},
        {QStringLiteral("calendar.circle.fill"), QStringLiteral("date_range")},
        {QStringLiteral("chart.bar"), QStringLiteral("insert_chart")},
        {QStringLiteral("calendar.badge.plus"), QStringLiteral("edit_calendar")},
        {QStringLiteral("arrow.up.circle"), QStringLiteral("arrow_circle_up")},
        {QStringLiteral("clock.fill"), QStringLiteral("watch_later")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("history")},
        {QStringLiteral("textformat.abc"), QStringLiteral("sort_by_alpha")},
        {QStringLiteral("textformat.abc.dottedunderline"), QStringLiteral("spellcheck")},
        {QStringLiteral("hourglass.bottomhalf.filled"), QStringLiteral("hourglass_bottom")},
        {QStringLiteral("hourglass.tophalf.filled"), QStringLiteral("hourglass_top")},
        {QStringLiteral("archivebox.fill"), QStringLiteral("archive")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("person.3"), QStringLiteral("group")},
        {QStringLiteral("star.slash"), QStringLiteral("star_half")},
        {QStringLiteral("text.alignleft"), QStringLiteral("subject")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron_left")},
        {QStringLiteral("doc"), QStringLiteral("insert_drive_file")},
        {QStringLiteral("person.2.fill"), QStringLiteral("people")},
        {QStringLiteral("building.2.fill"), QStringLiteral("business")},
        {QStringLiteral("chart.bar.fill"), QStringLiteral("bar_chart")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("replay")},
        {QStringLiteral("person.badge.plus"), QStringLiteral("person_add")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("grid_view")},
        {QStringLiteral("person.crop.square.badge.camera"), QStringLiteral("account_box")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("more_horiz")},
        {QStringLiteral("list.bullet"), QStringLiteral("format_list_bulleted")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("add_circle")},
        {QStringLiteral("heart.fill"), QStringLiteral("favorite")},
        {QStringLiteral("video.fill"), QStringLiteral("videocam")},
        {QStringLiteral("phone.fill"), QStringLiteral("phone")},
        {QStringLiteral("message.fill"), QStringLiteral("message")},
        {QStringLiteral("gearshape.fill"), QStringLiteral("settings")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("code")},
        {QStringLiteral("paintbrush.fill"), QStringLiteral("brush")},
        {QStringLiteral("music.note"), QStringLiteral("music_note")},
        {QStringLiteral("graduationcap.fill"), QStringLiteral("school")},
        {QStringLiteral("cross.case.fill"), QStringLiteral("medical_services")},
        {QStringLiteral("building.columns.fill"), QStringLiteral("account_balance")},
        {QStringLiteral("dollarsign.circle.fill"), QStringLiteral("paid")},
        {QStringLiteral("paperplane.fill"), QStringLiteral("send")},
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
    };
    // Handed out by const reference to the same static object each time. That is what lets glyph()
    // compare an iterator from one call with the end from another.
    return entries;
}

}  // namespace

// The glyph name for a symbol, never empty. "trash" gives "delete"; "trash.fill" has no entry, and
// the lookup does not fall back to "trash", so it gives "circle" and one log line. The result is a
// glyph name and must not be passed in again: "bookmark.fill" gives "bookmark", which as a symbol
// would give "bookmark_border". Several symbols may share a glyph, as "waveform" and
// "waveform.badge.mic" share "graphic_eq", so a symbol cannot be worked out from its glyph.
QString SymbolGlyphs::glyph(const QString& symbolName)
{
    // One hash lookup serves both the test and the value, which matters little for one icon but
    // adds up over a long list. constFind also keeps to reading, so the shared table is not
    // detached.
    const auto found = table().constFind(symbolName);
    if (found != table().constEnd())
        return *found;
    // The names already logged. A binding may ask for the same icon again at every evaluation and
    // for every row; without this set one mistyped name would fill the log. It is never cleared,
    // so a name is logged once per process, and it grows only by distinct unknown names. It has no
    // lock, so calls belong on one thread.
    static QSet<QString> reported;
    // An empty name means no icon was given rather than a wrong one: it gets the fallback without
    // a log line.
    if (!symbolName.isEmpty() && !reported.contains(symbolName)) {
        reported.insert(symbolName);
        Log::write(QStringLiteral("⚠️"), QStringLiteral("Icon"), QStringLiteral("no glyph for symbol ") + symbolName);
    }
    // A glyph name, not the symbol "circle", which has its own entry and gives
    // "radio_button_unchecked". No entry in the table has "circle" as its value, so a plain circle
    // on screen points to a symbol without an entry, or to an empty name.
    return QStringLiteral("circle");
}

// Whether the table has an entry for the symbol, asked without the log line that glyph() would
// write and without marking the name as reported. The empty name is not known. Use this rather
// than comparing the result of glyph() with the fallback, which would tie the caller to the glyph
// chosen for it.
bool SymbolGlyphs::isKnown(const QString& symbolName)
{
    return table().contains(symbolName);
}

}  // namespace tanvo
