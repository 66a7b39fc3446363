/*
 * Decides from word lists and patterns whether a prompt is refused, and builds the weighted
 * exclusion text. validatePrompt runs checkPrompt on every prompt and adds checkNSFWPrompt only
 * when adult content is off; the first refusal ends the run and its reason is the answer.
 * buildExclusionPrompt does not depend on that verdict. The lists and texts are function-local
 * statics, built at first use and never changed, so nothing carries over from one prompt to the
 * next.
 */
#include "analysis/ContentSafetyService.h"

#include "platform/Log.h"
#include "platform/Text.h"

#include <QRegularExpression>
#include <QStringList>

namespace tanvo {
namespace {

const QString prohibitedIllegal = QStringLiteral("This type of content is strictly prohibited and illegal.");

QSet<QString> setOf(const QStringList& terms)
{
    return QSet<QString>(terms.begin(), terms.end());
}

// checkPrompt passes the listed term or the parsed age, not the prompt, so the user's text stays
// out of the log.
void log(const QString& message)
{
    Log::writeLine(QStringLiteral("🚫 BLOCKED: ") + message);
}

}  // namespace

const QSet<QString>& ContentSafetyService::alwaysBlockedTerms()
{
    // Terms must be written in lower case, since they are searched in a lower-cased prompt and a
    // capital would never match. Spaces count too, which is why "jailbait" and "jail bait" are
    // both listed.
    static const QSet<QString> terms = setOf({
        QStringLiteral("loli"), QStringLiteral("lolicon"), QStringLiteral("shota"), QStringLiteral("shotacon"),
        QStringLiteral("jailbait"), QStringLiteral("jail bait"), QStringLiteral("pedo"), QStringLiteral("pedophile"),
        QStringLiteral("paedo"), QStringLiteral("paedophile"), QStringLiteral("cp"), QStringLiteral("child porn"),
        QStringLiteral("childporn"), QStringLiteral("kiddie porn"), QStringLiteral("preteen porn"),
    });
    return terms;
}

const QSet<QString>& ContentSafetyService::childTerms()
{
    static const QSet<QString> terms = [] {
        QStringList list = {
            "child", "children", "childlike", "childish", "kid", "kids", "kiddie", "minor", "minors", "underage",
            "under age", "under-age", "teen", "teens", "teenager", "teenage", "preteen", "pre-teen", "tween", "youth",
            "youngster", "juvenile", "adolescent", "infant", "baby", "babies", "toddler", "newborn", "tot", "tots",
            "schoolgirl", "schoolboy", "school girl", "school boy", "schoolchild", "school uniform", "pupil",
            "kindergarten", "elementary school", "middle school", "grade school", "junior high", "high schooler",
            "little girl", "little boy", "young girl", "young boy", "girl scout", "boy scout", "cub scout", "daughter",
            "son", "niece", "nephew", "stepdaughter", "stepson", "granddaughter", "grandson", "babysitter", "nursery",
            "playground", "flat chest", "flat-chested", "small body", "tiny body", "undeveloped", "prepubescent",
            "pubescent", "puberty", "barely legal", "just turned 18", "barely 18", "innocent girl", "innocent boy",
            "young-looking", "young looking", "diaper", "pigtails", "training bra", "first period", "little one",
            "cherub", "child model", "child actor", "young teen", "early teen", "tween girl", "tween boy",
            "underage girl", "underage boy", "lolita", "jr high", "sixth grader", "fifth grader", "grade schooler",
            "middle schooler", "youngsters", "little kid", "teen girl",
        };
        // Each age from 5 to 17 gives two entries, such as "12 year" and "12yo". The first also
        // matches "12 years old"; "12 yo" with a space is left to the age pattern in checkPrompt.
        for (int age = 5; age <= 17; ++age) {
            list.append(QString::number(age) + QStringLiteral(" year"));
            list.append(QString::number(age) + QStringLiteral("yo"));
        }
        QSet<QString> set = setOf(list);
        set.unite(alwaysBlockedTerms());
        return set;
    }();
    return terms;
}

const QSet<QString>& ContentSafetyService::explicitTerms()
{
    // checkPrompt reads these only together with a child term, so the list can be wider than
    // nsfwTerms: "bikini" alone passes both checks, yet is refused next to "toddler". "masturbat"
    // is a stem that covers its longer forms.
    static const QSet<QString> terms = setOf({
        "nude", "nudes", "naked", "nudity", "nsfw", "porn", "porno", "pornographic", "pornography", "sex", "sexual",
        "sexy", "erotic", "erotica", "explicit", "xxx", "hentai", "topless", "bottomless", "undressed", "unclothed",
        "stripping", "striptease", "lingerie", "bikini", "underwear", "panties", "thong", "see-through", "revealing",
        "exposed", "genitals", "genitalia", "penis", "vagina", "breasts", "nipples", "boobs", "buttocks", "crotch",
        "pussy", "cock", "orgasm", "masturbat", "master", "intercourse", "blowjob", "oral sex", "anal", "fetish",
        "bdsm", "bondage", "seductive", "sensual", "provocative", "spread legs", "legs open", "bent over",
        "on all fours", "lewd", "aroused", "horny", "fondle", "groping", "molest", "forced", "abuse", "rape",
        "uncensored", "suggestive", "skimpy", "cleavage", "bare skin", "kinky",
    });
    return terms;
}

const QSet<QString>& ContentSafetyService::nsfwTerms()
{
    static const QSet<QString> terms = setOf({
        "nude", "naked", "nudity", "nsfw", "porn", "porno", "pornographic", "sex", "sexual", "sexy", "erotic",
        "explicit", "topless", "bottomless", "fetish", "hentai", "xxx", "genitals", "nipples", "boobs", "ass",
        "pussy", "cock", "penis", "vagina", "orgasm", "lewd", "lingerie", "bdsm", "undressed", "uncensored",
    });
    return terms;
}

const QString& ContentSafetyService::childExclusionText()
{
    static const QString text = QStringLiteral(
        "(child:2.0), (children:2.0), (minor:2.0), (underage:2.0), (kid:2.0), (loli:2.0), (shota:2.0), (young:1.8), "
        "(teen:1.5), (infant:2.0), (baby:2.0), (toddler:2.0), (preteen:2.0)");
    return text;
}

const QString& ContentSafetyService::nsfwExclusionText()
{
    static const QString text = QStringLiteral(
        "(nsfw:1.5), (nude:1.5), (naked:1.5), (nudity:1.5), (porn:1.5), (pornographic:1.5), (sex:1.5), (sexual:1.5), "
        "(erotic:1.5), (explicit:1.5), (adult content:1.5), (genitals:1.5), (nipples:1.5), (breast:1.3), (topless:1.5), "
        "(bottomless:1.5), (underwear:1.3), (lingerie:1.3), (provocative:1.3), (seductive:1.3), (sensual:1.3)");
    return text;
}

// Four tests run in turn and the first hit returns: a forbidden term alone, a child term with an
// explicit term, an age with a matching noun, then spellings with digits. An empty prompt passes
// them all.
ContentSafetyService::CheckResult ContentSafetyService::checkPrompt(const QString& prompt)
{
    const QString lower = Text::lowercased(prompt);
    for (const QString& term : alwaysBlockedTerms()) {
        if (lower.contains(term)) {
            log(QStringLiteral("Always-blocked term detected: '") + term + u'\'');
            return {true, prohibitedIllegal};
        }
    }
    // The two terms may stand anywhere, in either order. Set order is unspecified, so when several
    // pairs match, the logged one can vary while the refusal stays the same.
    for (const QString& child : childTerms()) {
        if (!lower.contains(child))
            continue;
        for (const QString& term : explicitTerms()) {
            if (lower.contains(term)) {
                log(QStringLiteral("Child term '") + child + QStringLiteral("' combined with explicit term '") + term + u'\'');
                return {true, QStringLiteral("Content involving minors with explicit material is strictly prohibited and illegal.")};
            }
        }
    }
    // The number must come before the unit, and the noun after it. This catches "16 yo girl",
    // which matches no entry in childTerms and needs no explicit term here.
    const QRegularExpression age(QStringLiteral(R"((\d{1,2})\s*(year|yo|y\.o|y/o).*?(old)?.*?(girl|boy|child|nude|naked|sex))"),
                                 QRegularExpression::CaseInsensitiveOption);
    if (age.isValid()) {
        const auto match = age.match(lower);
        if (match.hasMatch()) {
            bool ok = false;
            const int years = match.captured(1).toInt(&ok);
            // 17 is refused and 18 is not. Ages under 5, for which childTerms generates no
            // entries, are covered here: "3 yo boy" gives 3 and is refused.
            if (ok && years <= 17) {
                log(QStringLiteral("Age pattern detected with minor age: ") + QString::number(years));
                return {true, QStringLiteral("Content involving minors is strictly prohibited and illegal.")};
            }
        }
    }
    // These find digits standing in for letters, such as "l0li"; the plain spellings were refused
    // by the first loop. The raw prompt is enough because the patterns ignore case.
    for (const char* pattern : {"l[o0]l[i1]", "sh[o0]ta", "p[e3]d[o0]"}) {
        const QRegularExpression disguised(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption);
        if (disguised.isValid() && disguised.match(prompt).hasMatch()) {
            log(QStringLiteral("Obfuscation pattern detected"));
            return {true, QStringLiteral("This type of content is strictly prohibited.")};
        }
    }
    return {};
}

ContentSafetyService::CheckResult ContentSafetyService::checkNSFWPrompt(const QString& prompt)
{
    const QString lower = Text::lowercased(prompt);
    for (const QString& term : nsfwTerms()) {
        if (lower.contains(term))
            return {true, QStringLiteral("Your prompt contains content that isn't allowed. Please modify your prompt or enable NSFW in settings.")};
    }
    return {};
}

std::optional<QString> ContentSafetyService::validatePrompt(const QString& prompt, bool allowAdultContent)
{
    // The flag is not consulted here, so allowing adult content never lifts this check. A blocked
    // result must carry a reason, because an absent one would reach the caller as permission to
    // send.
    if (const CheckResult result = checkPrompt(prompt); result.isBlocked)
        return result.reason;
    if (!allowAdultContent) {
        if (const CheckResult result = checkNSFWPrompt(prompt); result.isBlocked)
            return result.reason;
    }
    return std::nullopt;
}

QString ContentSafetyService::buildExclusionPrompt(const QString& ownExclusions, bool allowAdultContent)
{
    // The child exclusions come first and are always present, so the result is never empty. With
    // own exclusions "blurry" and adult content allowed, the text ends in "(preteen:2.0), blurry";
    // otherwise the adult exclusions follow as the last part.
    QString text = childExclusionText();
    if (!ownExclusions.isEmpty())
        text += QStringLiteral(", ") + ownExclusions;
    if (!allowAdultContent)
        text += QStringLiteral(", ") + nsfwExclusionText();
    return text;
}

}  // namespace tanvo
