#pragma once

class QCoreApplication;

// Loads Qt's own Simplified Chinese texts (Debian's qt6-translations-l10n), so that the file
// dialog, the buttons of question boxes and every other standard dialog speak Chinese like
// the window does, whatever the user's locale. Returns false where they are not installed;
// Qt's English texts stay then.
bool InstallChineseQtTranslation(QCoreApplication& app);
