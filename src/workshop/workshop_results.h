#pragma once
// What the workshop service reports to the screens that show it (the editor controller implements
// this). Every call comes on the game thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/io/image.h"
#include "workshop/creation_info.h"

namespace bm {

struct ConstructionSave;

class WorkshopResults {
 public:
  virtual ~WorkshopResults() = default;
  virtual void LoadConstrucionsReady() {}
  /// Paints the page: icon k belongs to list[o + k].
  virtual void PaintDBConstructionsList(const std::vector<Image>& icons, const std::vector<CreationInfo>& list, int o) {
    (void)icons, (void)list, (void)o;
  }
  /// next: the next-page button (true) or the previous-page button (false).
  virtual void CheckNavButtons(bool next, bool shown) { (void)next, (void)shown; }
  virtual void SerchResultsCount(int n) { (void)n; }
  virtual void ConnectionError() {}
  virtual void DatabaseWork() {}
  virtual void ConstructionDownloaded(std::shared_ptr<ConstructionSave> record) { (void)record; }
  virtual void CreationSended(const std::string& id, const Image& icon) { (void)id, (void)icon; }
  virtual void GetCreationFromID(const Image& icon, const std::string& name, const std::string& creator) {
    (void)icon, (void)name, (void)creator;
  }
  virtual void DynamicLinkInfoLoadedEnd(bool error) { (void)error; }
};

}  // namespace bm
