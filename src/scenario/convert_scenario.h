// Produces the scenario database qlrscn.pdb: one record per script and the decode table.
#pragma once

namespace vurovaz {

class JobContext;
struct ImageCatalog;

// Fills progress base..base+span. Returns 1 when the archive cannot be read or extracted,
// else 0 (written, cancelled, or only the writing of the file failed).
int convertScenario(JobContext& context, const ImageCatalog& catalog, int span, int base);

}  // namespace vurovaz
