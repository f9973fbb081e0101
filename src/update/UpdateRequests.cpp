/*
 * Sends the update server's requests over a shared TIdTCPClient. Each request is the header name,
 * a command and an argument, sent as three lines. The reply is a status line that CheckReply
 * judges, followed by either a build number or a file size and the file's bytes. RequestBuild and
 * DownloadFile each connect when needed and close the connection when done; ClosingOnError also
 * closes it before an error passes on to the caller. Status texts go to the StatusSink, and
 * download progress goes to the file stream's callback.
 */
#include "update/UpdateRequests.h"

#include <limits>
#include <optional>

#include <QFile>
#include <QFileInfo>

#include "net/TcpLineClient.h"
#include "update/CheckReply.h"
#include "update/UpdateTexts.h"
#include "util/ShellFiles.h"
#include "util/TextUtils.h"

namespace {

const QString GetBuildCommand = QStringLiteral("GETBUILD");
const QString GetFileCommand = QStringLiteral("GETFILE");
constexpr quint32 CreateExclusiveReadWrite = FileModeCreate | FileShareExclusive | FileModeOpenReadWrite;
constexpr qint32 NoRateLimit = 0;

// Digits only, with a leading "-" when allowed, within 32-bit signed range.
std::optional<qint32> ParseDecimal(const QString& line, bool allowMinus)
{
    const QString digits = allowMinus && line.startsWith(QLatin1Char('-')) ? line.mid(1) : line;
    // Ten digits cover every 32-bit value, and the range check below then rejects values such as
    // "2147483648". With allowMinus false, "-5" fails the digit test.
    if (digits.isEmpty() || digits.size() > 10) {
        return std::nullopt;
    }
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    // The whole line is parsed, so an allowed leading minus is kept.
    const qint64 value = line.toLongLong();
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
        return std::nullopt;
    }
    return static_cast<qint32>(value);
}

// Runs one request; a connection error closes the connection and passes on.
template <typename Request>
auto ClosingOnError(TIdTCPClient& client, Request request)
{
    try {
        return request();
    } catch (...) {
        client.Disconnect();
        throw;
    }
}

}  // namespace

UpdateRequests::UpdateRequests(TIdTCPClient& client, QString headerName, StatusSink addStatus,
                               TZAF_filestream_OnProgress onProgress)
    : fclient(client),
      fheadername(std::move(headerName)),
      faddstatus(std::move(addStatus)),
      fonprogress(std::move(onProgress))
{
}

QString UpdateRequests::RemoteFileName(const QString& remoteName)
{
    // lastIndexOf gives -1 when a separator is absent, so the whole name is kept. "\dir\notes.txt"
    // gives "notes.txt", and a name ending in a separator gives an empty one.
    const qsizetype separator =
        qMax(remoteName.lastIndexOf(QLatin1Char('\\')), remoteName.lastIndexOf(QLatin1Char(':')));
    return remoteName.mid(separator + 1);
}

BuildReply UpdateRequests::RequestBuild(const QString& remotePath)
{
    // A failed connect raises here, outside ClosingOnError, straight to the caller.
    if (!fclient.Connected()) {
        fclient.Connect();
    }
    return ClosingOnError(fclient, [&] {
        SendRequest(GetBuildCommand, remotePath);
        faddstatus(UpdateText::BuildRequestSent);
        BuildReply reply;
        const ReplyCheck check = CheckReply(fclient.ReadLn());
        if (!check.accepted) {
            faddstatus(check.statusLine);
        } else {
            reply.numberLine = fclient.ReadLn();
            const std::optional<qint32> number = ParseDecimal(reply.numberLine, true);
            if (!number) {
                // An accepted reply without a valid number raises; ClosingOnError closes the
                // connection before the error passes on.
                throw UpdateReplyError(
                    QStringLiteral("'%1' is not a valid build number").arg(reply.numberLine).toStdString());
            }
            reply.accepted = true;
            reply.number = *number;
        }
        // Each request closes the connection, so the next one connects afresh.
        fclient.Disconnect();
        return reply;
    });
}

bool UpdateRequests::DownloadFile(const QString& RemoteName, const QString& Folder, bool Silent)
{
    const auto status = [&](const QString& text) {
        if (!Silent) {
            faddstatus(text);
        }
    };
    const QString fileName = RemoteFileName(RemoteName);
    // Without a file name the target would be the folder itself.
    if (Folder.isEmpty() || RemoteName.isEmpty() || fheadername.isEmpty() || fileName.isEmpty()) {
        status(UpdateText::InsufficientRequestData);
        return false;
    }
    if (!fclient.Connected()) {
        try {
            fclient.Connect();
        } catch (const TcpClientError&) {
            status(UpdateText::FailedToConnect);
            return false;
        }
    }
    const bool result = ClosingOnError(fclient, [&] {
        SendRequest(GetFileCommand, RemoteName);
        const ReplyCheck check = CheckReply(fclient.ReadLn());
        if (!check.accepted) {
            faddstatus(check.statusLine);
            status(UpdateText::FailedToDownload + fileName);
            return false;
        }
        // A failure while receiving raises out of ClosingOnError after it has closed the
        // connection, so the Disconnect below runs only on a normal return.
        return ReceiveFile(fileName, WithTrailingBackslash(Folder) + fileName, Silent);
    });
    fclient.Disconnect();
    return result;
}

void UpdateRequests::SendRequest(const QString& command, const QString& argument)
{
    fclient.WriteLn(fheadername);
    fclient.WriteLn(command);
    fclient.WriteLn(argument);
}

bool UpdateRequests::ReceiveFile(const QString& fileName, const QString& target, bool Silent)
{
    const auto status = [&](const QString& text) {
        if (!Silent) {
            faddstatus(text);
        }
    };
    // "ERR", an empty line, a negative size or one of 2 GiB or more: nothing to fetch.
    const std::optional<qint32> expectedSize = ParseDecimal(fclient.ReadLn(), false);
    if (!expectedSize) {
        status(UpdateText::FailedToReadSize + fileName + UpdateText::SizeSuffix);
        return false;
    }
    // Any file already at the target is deleted before the stream creates it exclusively.
    if (QFileInfo::exists(target)) {
        ShellDeleteFile(target, false, false, true);
    }
    status(UpdateText::Downloading + fileName + UpdateText::Ellipsis);
    {
        TZAF_filestream stream(target, CreateExclusiveReadWrite, NoRateLimit, *expectedSize);
        stream.SetOnProgress(fonprogress);
        fclient.ReadStream(stream, *expectedSize);
    }
    // The stream's scope has ended, so the file is closed before its size on disk is read.
    const qint64 written = QFileInfo(target).size();
    // Success is judged by the file on disk, not by what was read.
    if (written == *expectedSize) {
        status(fileName + UpdateText::Completed + SizeToText(written) + QLatin1Char(')'));
        return true;
    }
    status(UpdateText::ErrorDownloading + fileName);
    return false;
}
