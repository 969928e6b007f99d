#include "FirmwareTransfer.h"

#include "FirmwareImage.h"
#include "FirmwareResume.h"
#include "NewFirmwareCheck.h"
#include "config/FirmwareVersionQuery.h"
#include "config/UnitIdentifier.h"
#include "connection/ConnectionSettings.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "link/Numbers.h"
#include "link/Report.h"
#include "link/Wait.h"
#include "operations/LoginCommands.h"
#include "platform/Prompts.h"
#include "runner/CommandConnection.h"
#include "runner/CommandJob.h"
#include "runner/CommandRunner.h"
#include "runner/CommandView.h"
#include "runner/JobRunner.h"
#include "unit/UnitParameters.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>

#include <climits>
#include <cmath>
#include <optional>

namespace {

using Prompts::Answer;
using Prompts::Buttons;

const QString kProcedure = QStringLiteral("mnuSendFirmware_Click");
const QString kImageFilter = QStringLiteral("*.hex");
const QString kSending = QStringLiteral("Enviando firmware...");
// What the file dialog reports when it is cancelled.
constexpr int kCancelSelected = 32755;

// Where the unit's loader finds the image's end address and checksum, and the
// flag that makes it take up the new image at the next reset.
constexpr std::int32_t kEndAddressCell = 0x0702;
constexpr std::int32_t kChecksumCell = 0x0700;
constexpr std::int32_t kFlagCell = 0x03FE;
constexpr char kTakeUpNewFirmware = 2;

struct Image {
    QString path;
    std::int32_t checksum = 0;
    std::int32_t endAddress = 0;
    bool addressed = false;
};

// The low 16 bits of a value, low byte first (a negative value by its two's complement).
QByteArray LowHigh(std::int32_t value) {
    QByteArray bytes;
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
    return bytes;
}

// Enter answers "Não": the end address and checksum go into the unit as shown.
bool Continue(const QString& question) {
    return Prompts::MsgBox(question, Buttons::YesNo, Prompts::Icon::None, Prompts::kAppTitle,
                           Answer::No) == Answer::Yes;
}

// The confirmations and the file: nothing is sent before all are answered.
std::optional<Image> ChooseImage(const FirmwareWindow& window) {
    const auto remember = [&window](const QString& fileName) {
        if (window.rememberImageFile)
            window.rememberImageFile(kImageFilter, fileName);
    };
    if (Prompts::MsgBox(QStringLiteral("Tem certeza que deseja enviar o firmware?"), Buttons::YesNo,
                        Prompts::Icon::Critical, QStringLiteral("Aviso"),
                        Answer::No) != Answer::Yes)
        return std::nullopt;
    remember(kImageFilter);
    Image image;
    image.path =
        !window.imagePath.isEmpty()
            ? window.imagePath
            : Prompts::OpenFileName(QStringLiteral("Abrir"), kImageFilter, QStringLiteral("."));
    if (image.path.isEmpty())
        throw Failure(kCancelSelected, QStringLiteral("Cancel was selected."));
    remember(image.path);
    image.checksum = CalculaCksFirmware(image.path);
    if (!Continue(QStringLiteral("Checksum calculado: ") + HexText(image.checksum) +
                  QStringLiteral(". Continuar?")))
        return std::nullopt;
    image.endAddress = CalculaFimFirmware(image.path);
    if (!Continue(QStringLiteral("Fim do arquivo calculado: ") + HexText(image.endAddress) +
                  QStringLiteral(". Continuar?")))
        return std::nullopt;
    image.addressed = VerificaSeArquivoTemEnderecos(image.path);
    return image;
}

// The operator goes on from where the earlier transfer of this image stopped.
bool Resumes(ResumeChoice choice, const FirmwareResume::Record& record) {
    switch (choice) {
    case ResumeChoice::Always:
        return true;
    case ResumeChoice::Never:
        return false;
    case ResumeChoice::Ask:
        break;
    }
    // A resume that is not the operator's wish would leave a mixed image.
    return Prompts::MsgBox(ResumeQuestion(record), Buttons::YesNo, Prompts::Icon::None,
                           Prompts::kAppTitle, Answer::No) == Answer::Yes;
}

// The first block sent: the remembered one when the operator resumes, else
// the share chosen in the start window.  A resume asked for with nothing to
// resume sends the whole image.
int StartBlock(const FirmwareWindow& window, const FirmwareResume& resume, int count) {
    const std::optional<FirmwareResume::Record> remembered = resume.Remembered();
    if (remembered && Resumes(window.resume, *remembered))
        return remembered->block;
    if (window.resume == ResumeChoice::Always) {
        Prompts::MsgBox(QStringLiteral("Nenhuma transferência interrompida desta imagem para esta "
                                       "unidade nesta conexão: enviando desde o primeiro bloco."));
        return 0;
    }
    const int percentage = window.askStartPercentage ? window.askStartPercentage() : 0;
    return SkippedBlocks(percentage, count);
}

// The image's block writes from the first one sent on.
struct Blocks {
    QList<CommandStep> steps;
    int first = 0;       // the image's block number of the first step
    std::int16_t id = 0; // the unit they are addressed to
    FirmwareResume resume;
};

// None when the image is damaged or reaches outside the firmware area.
std::optional<Blocks> BlockSteps(const UnitParameters& p, CommandView& view,
                                 const FirmwareWindow& window, const Image& image) {
    view.showProgress(0, kSending);
    const QStringList lines = ReadImageFile(image.path);
    if (const std::optional<QString> fault = ImageFault(lines, false)) {
        Prompts::MsgBox(*fault);
        return std::nullopt;
    }
    const std::int16_t id = SetUnitIdFromField(p);
    const auto lineRead = [&view](double percent) {
        view.showProgress(static_cast<int>(std::lround(percent)), GatheringText(percent));
    };
    const QList<ImageBlock> blocks =
        ImageBlocks(lines, image.addressed, image.endAddress, lineRead);
    const auto count = static_cast<int>(blocks.size());
    Blocks out{{},
               0,
               id,
               FirmwareResume(LineAddress(RunSettings()), id,
                              ImageDigest(blocks, image.endAddress, image.checksum), count)};
    for (const ImageBlock& block : blocks)
        out.steps.append(AcknowledgedStep(id, Command::kMemoryWrite,
                                          MemoryWritePayload(block.address, block.data), kSending));
    out.first = StartBlock(window, out.resume, count);
    out.steps.remove(0, out.first);
    return out;
}

// Keeps the first block the unit has not acknowledged in the transfer's
// record while the blocks go out, and when they stop, so that an interrupted
// transfer can go on from there.
class AcknowledgedBlocks {
public:
    AcknowledgedBlocks(JobRunner& jobs, FirmwareResume& resume, int first)
        : m_resume(resume), m_first(first) {
        CommandRunner& runner = jobs.machine();
        m_done = QObject::connect(&runner, &CommandRunner::stepDone, &runner, [this](int index) {
            m_resume.Acknowledged(m_first + index + 1);
        });
    }
    ~AcknowledgedBlocks() {
        QObject::disconnect(m_done);
        if (!m_complete)
            m_resume.Flush();
    }
    AcknowledgedBlocks(const AcknowledgedBlocks&) = delete;
    AcknowledgedBlocks& operator=(const AcknowledgedBlocks&) = delete;

    // A run acknowledged this many steps from its head; the next run starts after them.
    void Advance(int acknowledged) {
        m_first += acknowledged;
        m_resume.Flush();
    }
    // Every block is in the unit: nothing is left to resume.
    void Complete() {
        m_complete = true;
        m_resume.Forget();
    }

private:
    FirmwareResume& m_resume;
    int m_first;
    bool m_complete = false;
    QMetaObject::Connection m_done;
};

// Shows in the runner's step caption how long the blocks still take, from
// the rate measured since the first block of the run went out.
class RemainingTime {
public:
    explicit RemainingTime(JobRunner& jobs) : m_jobs(jobs) {
        CommandRunner& runner = jobs.machine();
        m_sent = QObject::connect(&runner, &CommandRunner::stepSent, &runner,
                                  [this, &runner](int index, const QString& caption) {
                                      if (index == 0 || !m_clock.isValid()) {
                                          m_clock.start();
                                          m_first = index;
                                          return;
                                      }
                                      Show(index, runner.stepCount() - index, caption);
                                  });
    }
    ~RemainingTime() { QObject::disconnect(m_sent); }
    RemainingTime(const RemainingTime&) = delete;
    RemainingTime& operator=(const RemainingTime&) = delete;

private:
    void Show(int index, int blocksLeft, const QString& caption) {
        const double perBlock = double(m_clock.elapsed()) / (index - m_first);
        const auto left = static_cast<int>(std::lround(perBlock * blocksLeft / 1000.0));
        m_jobs.showStepCaption(caption + QStringLiteral("   ") + RemainingTimeText(left));
    }

    JobRunner& m_jobs;
    QMetaObject::Connection m_sent;
    QElapsedTimer m_clock;
    int m_first = 0; // the step at which the clock started
};

// Step 1.  Retry sends again every block the unit has not acknowledged.
// Ignore goes on only when none is left; otherwise the unit keeps its old
// firmware and the transfer ends like Abort, as the end address, checksum,
// flag and reset must never follow an image that was not written whole.
// Returns whether the transfer goes on.
bool SendBlocks(CommandView& view, Blocks blocks) {
    const RemainingTime remainingTime(view.jobs());
    AcknowledgedBlocks acknowledged(view.jobs(), blocks.resume, blocks.first);
    QList<CommandStep>& remaining = blocks.steps;
    for (JobResult run = RunCommandJob(view, remaining, true); !run.ok;
         run = RunCommandJob(view, remaining, true)) {
        const auto done = qMin<qsizetype>(run.acknowledged, remaining.size());
        remaining.remove(0, done);
        acknowledged.Advance(static_cast<int>(done));
        const Answer answer =
            Prompts::MsgBox(QStringLiteral("Não foi possível gravar firmware. Retentar?"),
                            Buttons::AbortRetryIgnore);
        if (answer == Answer::Abort)
            return false;
        if (answer == Answer::Ignore) {
            if (remaining.isEmpty())
                break;
            Prompts::MsgBox(QStringLiteral("Firmware não foi gravado por completo. O equipamento "
                                           "continua com o firmware anterior."));
            return false;
        }
    }
    acknowledged.Complete();
    return true;
}

// One of the steps after the blocks, with what a failure asks and how the
// fresh login before a retry is run.  The reset goes out once: unacknowledged
// or not, the unit's restart and the version it then reports decide.
struct FinalStep {
    int progress;
    QString status;
    CommandStep step;
    QString question;
    Buttons buttons;
    QString loginCaption;
    bool restartDecides = false;
};

QList<FinalStep> FinalSteps(std::int16_t id, const Image& image) {
    const QString relogin = QStringLiteral("Fazendo login novamente...");
    const QString login = QStringLiteral("Logando...");
    return {
        {0, QStringLiteral("Gravando fim do arquivo... "),
         AcknowledgedStep(id, Command::kMemoryWrite,
                          MemoryWritePayload(kEndAddressCell, LowHigh(image.endAddress)),
                          QStringLiteral("Gravando fim do arquivo...")),
         QStringLiteral("Não foi possível gravar fim do arquivo no hardware. Retentar?"),
         Buttons::AbortRetryIgnore, relogin},
        {30, QStringLiteral("Gravando checksum... "),
         AcknowledgedStep(id, Command::kMemoryWrite,
                          MemoryWritePayload(kChecksumCell, LowHigh(image.checksum)),
                          QStringLiteral("Gravando checksum...")),
         QStringLiteral("Não foi possível gravar checksum no hardware. Retentar?"),
         Buttons::AbortRetryIgnore, relogin},
        {60, QStringLiteral("Programando hardware para leitura do novo firmware... "),
         AcknowledgedStep(id, Command::kFirmwareFlag,
                          MemoryWritePayload(kFlagCell, QByteArray(1, kTakeUpNewFirmware)),
                          QStringLiteral("Escreve leitura de firmware novo no hardware...")),
         QStringLiteral("Não foi possível gravar leitura de firmware novo no hardware. Retentar?"),
         Buttons::AbortRetryIgnore, login},
        {90, QStringLiteral("Resetando equipamento... "),
         AcknowledgedStep(id, Command::kResetCpu, Vetor(0),
                          QStringLiteral("Resetando, aguarde...")),
         QStringLiteral("Aguarde até que o equipamento inicie novamente."), Buttons::OkCancel,
         login, true},
    };
}

// The login is completed by its own acknowledgment only.
void LoginAgain(const UnitParameters& p, CommandView& view, const FinalStep& s, std::int16_t id) {
    const CommandStep login =
        AcknowledgedStep(id, Command::kLogin, PasswordDigits(p.hwPassword), s.loginCaption);
    if (!RunCommandJob(view, {login}, CompareRepliesSetting()).ok)
        Prompts::MsgBox(QStringLiteral("Não foi possível logar no hardware"));
}

// Runs the step until it succeeds or the operator leaves it; returns whether
// the transfer goes on.  Abort and OK end it, Retry and Cancel log in again
// and repeat the step, Ignore logs in again and goes on.
bool RunFinalStep(const UnitParameters& p, CommandView& view, const FinalStep& s, std::int16_t id) {
    for (;;) {
        view.showProgress(s.progress, s.status);
        if (RunCommandJob(view, {s.step}, CompareRepliesSetting()).ok)
            return true;
        const Answer answer = Prompts::MsgBox(s.question, s.buttons);
        if (answer == Answer::Abort || answer == Answer::Ok)
            return false;
        LoginAgain(p, view, s, id);
        if (answer == Answer::Ignore)
            return true;
    }
}

CommandOutcome TransferImage(const UnitParameters& p, CommandView& view,
                             const FirmwareWindow& window) {
    const std::optional<Image> image = ChooseImage(window);
    if (!image)
        return CommandOutcome::NotSent;
    // One connection from the first query to the last: no reconnect between runs.
    const CommandConnection connection;
    const std::optional<Blocks> blocks = BlockSteps(p, view, window, *image);
    if (!blocks)
        return CommandOutcome::NotSent;
    const UnitBefore before = AskVersionBefore(p, view);
    view.showProgress(0, kSending);
    if (!SendBlocks(view, *blocks))
        return CommandOutcome::Failed;
    for (const FinalStep& s : FinalSteps(blocks->id, *image)) {
        if (!RunFinalStep(p, view, s, blocks->id) && !s.restartDecides)
            return CommandOutcome::Failed;
    }
    UnitWaitState ownWait;
    return CheckNewFirmware(p, view, window.wait ? *window.wait : ownWait, before,
                            {window.showVersions, window.sameVersionOk});
}

} // namespace

QByteArray MemoryWritePayload(std::int32_t address, const QByteArray& data) {
    const auto count = static_cast<std::int32_t>(data.size());
    return LowHigh(address) + LowHigh(count) + data;
}

int SkippedBlocks(int percentage, int count) {
    return WholeNumber(double(percentage) * double(count) / 100.0, 0, INT_MAX);
}

QString HexText(std::int32_t value) {
    return QString::number(static_cast<quint32>(value), 16).toUpper();
}

QString GatheringText(double percent) {
    const double tenths = std::nearbyint(percent * 10.0) / 10.0;
    return QStringLiteral("Acumulando dados... ") +
           QLocale().toString(tenths, 'g', QLocale::FloatingPointShortest) + QStringLiteral(" %");
}

QString RemainingTimeText(int seconds) {
    const int minutes = seconds / 60;
    const QString rest = QString::number(seconds % 60) + QStringLiteral(" s");
    return QStringLiteral("Tempo restante: ") +
           (minutes > 0 ? QString::number(minutes) + QStringLiteral(" min ") + rest : rest);
}

CommandOutcome SendFirmware(const UnitParameters& p, CommandView& view,
                            const FirmwareWindow& window) {
    CommandOutcome outcome = CommandOutcome::Failed;
    try {
        outcome = TransferImage(p, view, window);
    } catch (const Failure& f) {
        // Any other failure ends the transfer; it goes to the log only.
        ReportFailure(kProcedure, ReportVariant::LogOnly, f);
    }
    view.endCommand();
    return outcome;
}
