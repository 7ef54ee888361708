// Qt's own texts in Simplified Chinese: the buttons of message boxes (是, 否, 确定), the file
// dialog (查找范围, 文件名) and the question before a file is replaced. Every other text of the
// tool is Chinese, so these are loaded whatever the locale says.
#pragma once

// Installs Qt's Chinese translation from Qt's translations folder; false where it is missing
// (Debian: qt6-translations-l10n). Call once, after the application object exists.
bool installQtTranslations();
