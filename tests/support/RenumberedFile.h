#pragma once

#include <QString>

// The file at path as a mount that numbers its files anew shows it after its cache is dropped
// (sshfs and cloud mounts without use_ino), or a disk mounted again: the same bytes, size and
// time under another inode, made as a user does with `cp -p file x && mv x file`. True when done.
bool renumberFile(const QString& path);
