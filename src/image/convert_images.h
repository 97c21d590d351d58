// Produces the image database qlrimg.pdb: one record per catalog entry, in catalog order.
#pragma once

namespace vurovaz {

class JobContext;
struct ImageCatalog;

// Fills progress base..base+span. Returns 1 after a reported failure that ended it early,
// else 0 (written, cancelled, or only the writing of the file failed).
int convertImages(JobContext& context, const ImageCatalog& catalog, int span, int base);

}  // namespace vurovaz
