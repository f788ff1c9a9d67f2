#pragma once

#include <QString>

// The installation folder's layout. `appDir` is the folder of the programs,
// ending with "/"; every path is a plain concatenation onto it.
QString ToolsDirectory(const QString &appDir);
QString SchemaDirectory(const QString &appDir);
QString ValidatorPath(const QString &appDir);
QString HelpFilePath(const QString &appDir);
QString LicenseFilePath(const QString &appDir);

// The validator's network lock, TOOLS/Netzsperre.xml (offlinecatalog.h).
QString OfflineCatalogPath(const QString &appDir);

// The XML catalogs the validator resolves schema addresses through, as
// libxml2 takes them (file URLs separated by blanks): the installation's own
// XSD/catalog.xml first when there is one, then the system's, and last the
// network lock, which sends every network address that none of them maps
// to a file that cannot exist. The lock holds also where the validator runs
// with the machine's network.
QString ValidatorCatalogFiles(const QString &appDir);

// The installation check, in its order; the first failing step counts.
enum class TInstallationProblem { None, NoToolsDirectory, NoSchemaDirectory, NoValidator, NoOfflineCatalog, NoSchemas };

// Steps 1 to 3: the tools folder, the schema folder and the validator with
// its network lock. Step 4 needs the catalogue: NoSchemas is the caller's
// when it holds no entry.
TInstallationProblem CheckInstallationFolder(const QString &appDir);

// The message of a failed step, naming the folder in native form; empty for None.
QString InstallationMessage(TInstallationProblem problem, const QString &appDir);

// The help button's hint when the help page is missing.
QString MissingHelpText();
