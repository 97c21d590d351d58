// Produces the image database qlrimg.pdb: one record per catalog entry, in catalog order.
#pragma once

#include <memory>

namespace vurovaz {

class JobContext;
class PicturePool;
struct ImageCatalog;
struct JobSettings;

// Fills progress base..base+span. Returns 1 after a reported failure that ended it early,
// else 0 (written, cancelled, or only the writing of the file failed).
int convertImages(JobContext& context, const ImageCatalog& catalog, int span, int base);

// The image step begun ahead of its turn: the workers start on the pictures as it is made, while
// the job's thread goes on with the step before (the scenario's), and finish is then the image
// step, as convertImages, taking the pictures already under way. Nothing reaches the panel
// before finish, which shows what convertImages would: memory that ran short while beginning
// is reported there. settings and catalog must outlive it.
// Whether the image step may begin ahead: only while descriptors are plenty, so that the
// workers' archives never leave the step before too few for its own files.
[[nodiscard]] bool imagesMayBeginAhead();

class ImageStep {
 public:
  ImageStep(const JobSettings& settings, const ImageCatalog& catalog);
  ~ImageStep();
  ImageStep(const ImageStep&) = delete;
  ImageStep& operator=(const ImageStep&) = delete;

  // Once. Stops the workers and gives their memory back before it returns.
  int finish(JobContext& context, int span, int base);

 private:
  const ImageCatalog& catalog_;
  unsigned wanted_ = 0;                // workers asked for
  unsigned opened_ = 0;                // as many as the free descriptors allow
  std::unique_ptr<PicturePool> pool_;  // none for an empty catalog, or when memory ran short
};

}  // namespace vurovaz
