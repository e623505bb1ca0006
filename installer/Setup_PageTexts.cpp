// The fixed table of page-text keys and their default texts.
#include "installer/Setup_Pages.h"

namespace setup
{

// A page-text id is its position in this table, so inserting or reordering a row shifts every
// later id. The size must stay 75 to match PageText's bound check. The rows with empty keys hold
// positions 16 and 26. Each row pairs a lookup key with its default text.
const TPageText g_pageTexts[75] = {
    {"NOT_RES", ""},
    {"DLG_WELCOME_TITLE", ""},
    {"DLG_WELCOME_COMMENT", "The Dravonetser Wizard will install %P on your computer.  To continue, click Next."},
    {"DLG_WELCOME_TEXT1", ""},
    {"DLG_LICENSE_TITLE", ""},
    {"DLG_LICENSE_COMMENT", ""},
    {"DLG_LICENSE_TEXT1", ""},
    {"DLG_LICENSE_TEXT2", "Do you accept all the terms of the preceding License Agreement?  If you choose No,  the setup "
                          "will close.  To install %p, you must accept this agreement."},
    {"DLG_README_TITLE", ""},
    {"DLG_README_COMMENT", ""},
    {"DLG_README_TEXT1", ""},
    {"DLG_USERINFO_TITLE", ""},
    {"DLG_USERINFO_COMMENT", ""},
    {"DLG_USERINFO_TEXT1", ""},
    {"DLG_USERINFO_TEXT_USER", ""},
    {"DLG_USERINFO_TEXT_COMPUTER", ""},
    {"", ""},
    {"DLG_SELECTDIRECTORY_TITLE", ""},
    {"DLG_SELECTDIRECTORY_COMMENT", ""},
    {"DLG_SELECTDIRECTORY_TEXT1", "Setup will install %P in the following folder.\r\n\r\nTo install to this folder, "
                                  "click Next. To install to a different folder, click Browse and select another folder."},
    {"DLG_SELECTDIRECTORY_CAPTION_DEST", ""},
    {"DLG_SELECTDIRECTORY_BUT_BROWSE", ""},
    {"DLG_SETUPTYPE_TITLE", ""},
    {"DLG_SETUPTYPE_COMMENT", ""},
    {"DLG_SETUPTYPE_CAPTION_DESCRIPTION", ""},
    {"DLG_SETUPTYPE_TEXT1", ""},
    {"", ""},
    {"DLG_SELECTCOMPONENT_TITLE", ""},
    {"DLG_SELECTCOMPONENT_COMMENT", ""},
    {"DLG_SELECTCOMPONENT_TEXT1", ""},
    {"DLG_SELECTCOMPONENT_CAPTION_DESCRIPTION", ""},
    {"DLG_SELECTCOMPONENT_SPACEREQUIRED", ""},
    {"DLG_SELECTCOMPONENT_SPACEAVAILABLE", ""},
    {"DLG_SELECTFOLDER_TITLE", ""},
    {"DLG_SELECTFOLDER_COMMENT", ""},
    {"DLG_SELECTFOLDER_CAPTION_DESCRIPTION", ""},
    {"DLG_SELECTFOLDER_PROGFOLDER", ""},
    {"DLG_SELECTFOLDER_EXISTINGFOLDERS", ""},
    {"DLG_CONFIRMSETINGS_TITLE", ""},
    {"DLG_CONFIRMSETINGS_COMMENT", ""},
    {"DLG_CONFIRMSETINGS_TEXT1", ""},
    {"DLG_CONFIRMSETINGS_TEXT2", ""},
    {"DLG_INSTALL_TITLE", ""},
    {"DLG_INSTALL_COMMENT", ""},
    {"DLG_INSTALL_TEXT1", "%P Setup is performing the requested operations."},
    {"DLG_INSTALL_COMPNAME", ""},
    {"DLG_REPORT_TITLE", ""},
    {"DLG_REPORT_COMMENT", ""},
    {"DLG_REPORT_TEXT1", ""},
    {"DLG_REPORT_TEXT2", ""},
    {"DLG_ADDREMOVE_TITLE", ""},
    {"DLG_ADDREMOVE_COMMENT", ""},
    {"DLG_ADDREMOVE_MODIFY", ""},
    {"DLG_ADDREMOVE_REPAIR", ""},
    {"DLG_ADDREMOVE_REMOVE", ""},
    {"DLG_ADDREMOVE_DESCRIPTION", ""},
    {"DLG_FINISH_TITLE", ""},
    {"DLG_FINISH_TEXTRESTART", "Setup has finished copying files to your computer.  Before you can use the program, you "
                               "must restart your computer.\r\n\r\nChoose one of the following options and click OK to "
                               "finish setup."},
    {"DLG_FINISH_RDRESTART_YES", ""},
    {"DLG_FINISH_RDRESTART_NO", ""},
    {"DLG_FINISH_REMOVE_DISK", ""},
    {"DLG_COMPLETE_TITLE", ""},
    {"DLG_COMPLETE_TEXT", ""},
    {"NEXTBUT", "&Next"},
    {"PREVBUT", "&Previous"},
    {"CANCELBUT", "Cancel"},
    {"YESBUT", ""},
    {"NOBUT", ""},
    {"RESUMEBUT", ""},
    {"EXITBUT", ""},
    {"FINISH", "Finish"},
    {"REMOVEAPPQUESTION", "Remove application?"},
    {"SPACEREQ", ""},
    {"SPACEAV", "Available:"},
    {"DESCRIPTION", ""},
};

// Ids outside 0 to 74 give an empty string. A text found by LookupText is used only when
// LookupText returns 2, and it is returned without substitution. Otherwise the default text is
// used, and only the first "%P" is replaced, with "%p" tried only when there is no "%P". For
// example, with product name "Foo", "%P Setup is performing the requested operations." becomes
// "Foo Setup is performing the requested operations." Further markers and the "\r\n" breaks stay
// as they are.
std::string PageText(int id)
{
    if (id < 0 || id >= 75)
        return "";
    std::string out;
    if (LookupText(out, g_pageTexts[id].key) == 2)
        return out;
    // The default text, with the product name and line breaks.
    out = g_pageTexts[id].text;
    size_t p = out.find("%P");
    if (p == std::string::npos)
        p = out.find("%p");
    if (p != std::string::npos)
        out.replace(p, 2, g.productName);
    return out;
}

} // namespace setup
