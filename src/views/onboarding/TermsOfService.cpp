/*
 * Holds the wording of the Terms as data: an ordered list of numbered sections, each with a title
 * and a list of typed blocks. Small helpers turn literals into paragraph, all-caps, callout and
 * bullet blocks, and build() strings them together in reading order. sections() runs build() once
 * and hands out the same list from then on, so the random ids in it stay stable while the process
 * runs. The remaining functions give a block kind's name and the address of the web page with the
 * Terms.
 */
#include "views/onboarding/TermsOfService.h"

namespace tanvo::MacTermsAcceptanceView {

namespace {

// Makes a block whose content is in the text field; the item list stays empty. The id is random,
// so two blocks with equal wording are still told apart.
Block paragraph(const char* text)
{
    return Block{QUuid::createUuid(), Block::Kind::paragraph, QString::fromUtf8(text), {}};
}

Block allCaps(const char* text)
{
    // The text is stored exactly as written. Only the kind marks it as capitals, so the literals
    // keep normal case.
    return Block{QUuid::createUuid(), Block::Kind::allCaps, QString::fromUtf8(text), {}};
}

Block callout(const char* text)
{
    return Block{QUuid::createUuid(), Block::Kind::callout, QString::fromUtf8(text), {}};
}

Block bullets(std::initializer_list<const char*> items)
{
    // The reverse of the other helpers: the content goes into the item list and the text stays
    // empty. Code that reads a block must therefore look at its kind first. Items keep the order
    // in which they are written.
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return Block{QUuid::createUuid(), Block::Kind::bullets, QString(), list};
}

// Blocks are made before their section, as the list is read top to bottom.
Section section(const char* number, const char* title, QList<Block> blocks)
{
    // The number is text, not an integer, so that the leading zero of "01" survives. The blocks
    // arrive by value and are moved in, which avoids a second copy of the list.
    return Section{QUuid::createUuid(), QString::fromLatin1(number), QString::fromUtf8(title), std::move(blocks)};
}

// Numbers are typed by hand and nothing checks them against the position in the list. Some
// paragraphs also refer to other sections by number, so inserting, removing or moving a section
// means updating the later numbers and those references too.
QList<Section> build()
{
    QList<Section> list;
    // Defines "Software", "we", "us" and "you", which the later sections use without explaining
    // them again, so it has to stay first.
    list.append(section("01", "The agreement", {
        paragraph("These Terms of Service are a binding agreement between you and the makers of Tanvo (\"we\", \"us\"). "
                  "They cover the Tanvo desktop application, the Tanvo web site and every related service we provide, "
                  "together called the \"Software\"."),
        paragraph("If you use the Software on behalf of a company or another organisation, you confirm that you have the "
                  "authority to bind that organisation to these Terms, and \"you\" then means that organisation."),
    }));
    // The separate licence agreement mentioned here is named again in section 17; the two mentions
    // should stay in step.
    list.append(section("02", "License grant", {
        paragraph("Subject to these Terms and to payment of any applicable fees, we grant you a limited, non-exclusive, "
                  "non-transferable, revocable licence to install and use the Software for your personal or internal "
                  "business purposes on every computer you own or use."),
        paragraph("The Software and all intellectual property in it remain ours. These Terms give you no right to our "
                  "trademarks, logos or other content beyond the use of the Software described here."),
        paragraph("Detailed licence terms are set out in a separate licence agreement, which forms part of these Terms "
                  "by reference."),
    }));
    // The paragraph ends in a colon and introduces the bullets, so the two blocks must stay
    // adjacent and in this order. The items form one sentence: each ends in a semicolon except the
    // last, which ends in a full stop, so an item added at the end needs both marks adjusted.
    list.append(section("03", "What you agree not to do", {
        paragraph("You will not do, and will not allow anyone else to do, any of the following:"),
        bullets({
            "copy, modify, distribute, sell, rent, lease or sublicense the Software, or create derivative works of it;",
            "reverse engineer, decompile or disassemble the Software, except to the extent the law expressly allows it;",
            "remove, alter or obscure any proprietary notice in the Software;",
            "use the Software to break any law or regulation, including the laws on recording conversations;",
            "record or transcribe anyone without their consent where the law requires that consent;",
            "bypass or disable the Software's authentication, licensing or other safeguards;",
            "use the Software to build a product or service that competes with it;",
            "use the Software to damage, disable or overburden any system, or to infringe the rights of others.",
        }),
    }));
    // Defines "Content", which sections 05 and 10 rely on. The text also promises that this
    // content stays on the device, so a feature that sends any of it elsewhere would make the
    // wording untrue.
    list.append(section("04", "Your content", {
        paragraph("Tanvo is local-first. Your audio recordings, transcripts, notes and everything derived from them (your "
                  "\"Content\") stay on your device and remain yours. We never receive, host or see your Content."),
        paragraph("You alone are responsible for:"),
        bullets({
            "obtaining every legally required consent before you record or transcribe a conversation;",
            "backing up and securing the Content stored on your device;",
            "any use, distribution or disclosure of your Content.",
        }),
        callout("Recording laws differ from place to place: some require the consent of everyone taking part in a "
                "conversation, others of only one party. Complying with the law that applies to you is your "
                "responsibility, not Tanvo's."),
    }));
    // States that calendar data is read locally and not transmitted, which any change to the
    // calendar integration has to respect or reword.
    list.append(section("05", "Third-party services", {
        paragraph("The optional calendar integration reads calendar data that you provide, under the terms of the "
                  "service that supplies it; calendar data is read locally and never transmitted by us. Content that you "
                  "copy or export into other tools leaves our control and is governed by the terms and privacy policies "
                  "of those tools."),
    }));
    // Concerns new releases of the application; changes to the wording of the Terms are the
    // subject of section 13.
    list.append(section("06", "Updates & changes", {
        paragraph("We may release updates to the Software. Some updates may be required for continued use, and updates "
                  "may add, change or remove features. We may discontinue any feature, or the Software as a whole, "
                  "without notice or liability. By installing or using an update you accept it."),
    }));
    // Adjacent literals without a comma join into one string, so the four literals below give
    // three bullets: the first two lines form the guarantee. A comma after "seven days of " would
    // split that sentence into two items. The seven-day period is repeated in section 09 and has
    // to be changed in both places.
    list.append(section("07", "Fees & refunds", {
        paragraph("Tanvo is a one-time purchase per person, usable on all of that person's own computers, at the price "
                  "published on our web site at the time of purchase. All payments are final, except as follows:"),
        bullets({
            "Seven-day money-back guarantee: if you ask for a refund at our contact e-mail address within seven days of "
            "purchase, we refund you in full, no questions asked.",
            "After those seven days, any refund is at our sole discretion.",
            "Fees do not include taxes; taxes are added where the law requires them.",
        }),
    }));
    // The opening paragraph leads into the all-caps block, so nothing should come between them.
    list.append(section("08", "No warranty", {
        paragraph("To the fullest extent permitted by law:"),
        allCaps("The Software is provided \"as is\" and \"as available\". We disclaim all warranties, express or implied, "
                "including warranties of merchantability, fitness for a particular purpose, non-infringement, title, "
                "accuracy, reliability and quiet enjoyment."),
        paragraph("We do not warrant that the Software will be free of errors, interruptions or harmful components, nor "
                  "that transcripts, summaries or any other AI output will be accurate or complete. You must check the "
                  "output before you rely on it."),
        paragraph("Where an implied warranty cannot be excluded by law, it lasts only for the shortest period the law "
                  "allows."),
    }));
    // Refers to the refund window as "section 7", without the leading zero of its number "07".
    // Searching for "07" will not find this reference when sections are renumbered.
    list.append(section("09", "Limitation of liability", {
        allCaps("To the fullest extent permitted by law, we are not liable for any indirect, incidental, special, "
                "consequential, exemplary or punitive damages, or for any loss of profits, revenue, data, goodwill, "
                "reputation or opportunity, even if we were advised of the possibility of such damages."),
        paragraph("Our entire monetary obligation to you is a full refund of the licence fee within the seven-day "
                  "money-back window described in section 7. Outside that window, we owe you nothing."),
        paragraph("These limits apply whatever the legal theory of a claim, and they survive even if any limited remedy "
                  "fails of its essential purpose."),
    }));
    // Uses "Content" in the sense given in section 04.
    list.append(section("10", "Indemnity", {
        paragraph("You will defend and indemnify us against any claim, loss, liability and cost (including reasonable "
                  "legal fees) arising from your use of the Software, your Content, your breach of these Terms, or your "
                  "breach of any law or of the rights of others, including the people you record or transcribe."),
    }));
    // The surviving sections are named by subject, not by number, so renumbering leaves this
    // sentence correct. Removing or merging one of those subjects does not.
    list.append(section("11", "Termination", {
        paragraph("These Terms apply for as long as you use the Software. We may suspend or end your licence at once if "
                  "you breach them. When the licence ends you must stop using the Software and delete every copy of it. "
                  "The sections on ownership, warranty, liability, indemnity and governing law survive termination."),
    }));
    list.append(section("12", "Governing law & disputes", {
        paragraph("These Terms are governed by the laws of the jurisdiction in which the makers of Tanvo are established, "
                  "and its courts alone decide any dispute arising from them. This does not affect the mandatory "
                  "consumer-protection rights you may have where you live, for example in the EU or the UK."),
    }));
    // Promises a new date and a fresh request for acceptance after a material change. Editing the
    // wording in build() does neither by itself.
    list.append(section("13", "Changes to these Terms", {
        paragraph("We may change these Terms. After a material change we update the date at the top of these Terms and "
                  "ask you to accept them again the next time you open Tanvo. Continuing to use the Software means you "
                  "accept the changed Terms; if you do not agree, you must stop using it."),
    }));
    // Overlaps with section 08, which also disclaims the accuracy of AI output; a change to one
    // should be checked against the other.
    list.append(section("14", "AI-generated output", {
        paragraph("The Software's on-device language models produce transcripts, summaries, action items, decisions, "
                  "drafts, follow-up suggestions and chat answers. They can be wrong: they may invent facts, attribute "
                  "speech to the wrong speaker, miss or invent items, or summarise misleadingly."),
        callout("Review every AI-generated result before you rely on it, share it or act on it. Tanvo is a productivity "
                "assistant, not a system of record."),
        paragraph("Nothing the Software produces is legal, medical, financial, tax or other professional advice."),
    }));
    // Depends on the limitation of liability keeping number 9.
    list.append(section("15", "Beta & experimental features", {
        paragraph("Features marked beta, experimental, preview or similar may be incomplete or unstable, and may change or "
                  "disappear. They are provided \"as is\" without any warranty, and the limitation of liability in "
                  "section 9 applies to them in full."),
    }));
    list.append(section("16", "Severability", {
        paragraph("If any provision of these Terms is held unenforceable, it is changed only as far as needed to make it "
                  "enforceable, or else severed, and the rest of these Terms stays in full force."),
    }));
    // Lists the documents that make up the whole agreement, so a further binding document would
    // have to be added here.
    list.append(section("17", "Entire agreement & no waiver", {
        paragraph("These Terms, together with the licence agreement and our privacy policy, are the entire agreement "
                  "between you and us about the Software, and they replace any earlier understanding."),
        paragraph("If we do not enforce a right, we do not waive it. A waiver is valid only in writing and signed by an "
                  "authorised representative of the makers of Tanvo."),
    }));
    list.append(section("18", "Assignment", {
        paragraph("You may not assign or transfer these Terms or your licence without our prior written consent. We may "
                  "assign them freely, for example to a successor or an affiliate, or as part of a merger, acquisition "
                  "or sale of assets."),
    }));
    // The bracketed list names the kinds of outside service the application depends on, and needs
    // updating when such a dependency is added or dropped.
    list.append(section("19", "Force majeure", {
        paragraph("We are not liable for any failure or delay caused by events beyond our reasonable control, such as "
                  "natural disasters, war, civil unrest, government action, labour disputes, failures of the internet or "
                  "of hosting providers, and outages of the outside services the Software depends on (the operating "
                  "system's services, the public model hub and the payment processor)."),
    }));
    // The contact address is spelled out in the literal and does not follow websiteDomain(), so a
    // change of domain has to be made in both places.
    list.append(section("20", "Contact", {
        paragraph("Questions about these Terms? Write to us at support@tanvo.app. A person reads every message."),
    }));
    return list;
}

}  // namespace

// The reference stays valid for the life of the process, and callers share one list. Ids are
// created again on the next start, so they must not be stored as lasting references to a section
// or block.
const QList<Section>& sections()
{
    // A function-local static is initialised exactly once, even on concurrent first calls.
    static const QList<Section> list = build();
    return list;
}

// Each name is spelled like its enumerator. The switch has no default, which lets the compiler
// warn when a new kind is added without a case here.
QString kindName(Block::Kind kind)
{
    switch (kind) {
    case Block::Kind::paragraph:
        return QStringLiteral("paragraph");
    case Block::Kind::bullets:
        return QStringLiteral("bullets");
    case Block::Kind::allCaps:
        return QStringLiteral("allCaps");
    case Block::Kind::callout:
        return QStringLiteral("callout");
    }
    // Reached only for a value outside the four enumerators; it is then treated as plain text
    // instead of running off the end of the function.
    return QStringLiteral("paragraph");
}

// A bare host name without scheme or path; termsPageURL() adds both.
QString websiteDomain()
{
    return QStringLiteral("tanvo.app");
}

const QUrl& termsPageURL()
{
    // Built on the first call and kept, so that a reference can be returned.
    static const QUrl url(QStringLiteral("https://") + websiteDomain() + QStringLiteral("/terms.html"));
    return url;
}

}  // namespace tanvo::MacTermsAcceptanceView
