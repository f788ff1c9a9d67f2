// The window's part of the schema list: the catalogue scanned into it, the
// schema a loaded file's root element chooses, and a schema file from disk.

#include "formmain.h"

#include "folderlisting.h"
#include "installationlayout.h"
#include "messagebox.h"
#include "schemacatalogue.h"
#include "schemachooser.h"
#include "schemasets.h"

#include "ui_formmain.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>

bool TformMain::ScanSchemas()
{
    const TSchemaCatalogue catalogue = ScanSchemaDirectory(SchemaDirectory(FAppDir), ListFolderNames);
    FSchemaChooser->Fill(catalogue);
    // What a schema set could not offer is said once, in the list.
    for (const QString &note : catalogue.Notes)
        Report(note, rkNote);
    FSchemaReadFailed = !catalogue.Error.isEmpty();
    if (FSchemaReadFailed)
        ShowFileError(catalogue.Error);
    return !catalogue.Files.isEmpty();
}

QString TformMain::SchemaFilePath() const
{
    return FSchemaChooser->SchemaPath(ui->comboBoxXSDList->currentIndex(), SchemaDirectory(FAppDir));
}

void TformMain::ChooseOtherSchemaFile()
{
    QFileDialog dialog(this, QStringLiteral("Andere Schemadatei wählen"),
        FSchemaChooser->OtherFile().isEmpty() ? QFile::decodeName(FConf.LastFolder)
                                              : QFileInfo(FSchemaChooser->OtherFile()).absolutePath(),
        QStringLiteral("XML-Schemas (*.xsd *.XSD)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (RunDialog(dialog) == QDialog::Accepted)
        UseOtherSchemaFile(ResolveLossyPath(dialog.selectedFiles().value(0)));
}

bool TformMain::UseOtherSchemaFile(const QString &path)
{
    const QString problem = FSchemaChooser->AddOtherFile(path, true);
    if (!problem.isEmpty())
        Report(problem, rkError);
    return problem.isEmpty();
}

// The loaded file's root element picks the schema that declares it, unless
// the selected one does; what was chosen, or why nothing was, is said in the
// list. The user's own choice afterwards stands until the next load.
void TformMain::ChooseSchemaForRoot()
{
    FRootCandidates.clear();
    ShowSchemaNote(QString());
    QString ns;
    QString name;
    if (FSchemaFiles.isEmpty() || !ReadRootElement(FLines.LfText(), ns, name))
        return; // the check names what is wrong with the file
    FRootCandidates = RootCandidates(FSchemaChooser->Roots(), FSchemaChooser->IncludedRoots(), ns, name);
    const TRootChoice choice = ChooseSchemaByRoot(FSchemaChooser->Roots(), FSchemaChooser->IncludedRoots(),
        FSchemaFiles, ui->comboBoxXSDList->currentIndex(), ns, name);
    if (choice.Index >= 0)
        ui->comboBoxXSDList->setCurrentIndex(choice.Index);
    if (!choice.Message.isEmpty())
        Report(choice.Message, rkNote);
}
