#include "ReadCommand.h"

#include "ParameterForm.h"
#include "config/ReadParameters.h"
#include "platform/Prompts.h"
#include "unit/ParameterDiff.h"

namespace {

// Said once after the read: the fields named show less than the unit holds.
void tellTextsNotShownInFull(const QList<ParameterField>& fields) {
    if (fields.isEmpty())
        return;
    QStringList captions;
    for (ParameterField field : fields)
        captions << FieldCaption(field);
    Prompts::MsgBox(QStringLiteral("A unidade guarda caracteres que a leitura não mostra em: ") +
                        captions.join(QStringLiteral(", ")) + QLatin1Char('.'),
                    Prompts::Buttons::Ok, Prompts::Icon::Warning);
}

} // namespace

void mnuLer_Click(frmTerminal& w) {
    TerminalView view(w);
    UnitParameters p = FormParameters(w);
    const ReadOutcome outcome = ReadParameters(p, view);
    ShowParameters(w, p);
    tellTextsNotShownInFull(TextsNotShownInFull(p, outcome.held));
}
