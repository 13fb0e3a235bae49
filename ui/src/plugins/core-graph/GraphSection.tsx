// The graph plugin's section of the settings dialog: the graph settings a switch sets.
import type { JSX } from "solid-js";
import { SettingHeading, SettingSwitch } from "../../shared/settingControls";

export function GraphSection(): JSX.Element {
  return (
    <>
      <SettingHeading>Filters</SettingHeading>
      <SettingSwitch
        key="graphShowOrphans"
        title="Show orphans"
        description="Display notes that have no links to or from other notes."
      />
      <SettingSwitch
        key="graphShowAttachments"
        title="Show attachments"
        description="Display attachment files (images, PDFs, etc.) in the graph."
      />
      <SettingSwitch
        key="graphShowTags"
        title="Show tags"
        description="Display tags as nodes in the graph."
      />
      <SettingSwitch
        key="graphExistingFilesOnly"
        title="Existing files only"
        description="Only show links to files that exist in the vault."
      />
      <SettingHeading>Display</SettingHeading>
      <SettingSwitch
        key="graphShowArrows"
        title="Show arrows"
        description="Display directional arrows on links."
      />
      <SettingSwitch
        key="graphAnimate"
        title="Animate"
        description="Enable smooth animations for graph layout changes."
      />
      <p class="section-note">
        Additional graph settings (node size, link thickness, forces) are available in the graph
        view settings panel.
      </p>
    </>
  );
}
