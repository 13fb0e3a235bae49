// The backlinks plugin's section of the settings dialog.
import type { JSX } from "solid-js";
import { SettingHeading, SettingSwitch } from "../../shared/settingControls";

export function BacklinksSection(): JSX.Element {
  return (
    <>
      <SettingHeading>Display</SettingHeading>
      <SettingSwitch
        key="showBacklinksInDocument"
        title="Show backlinks in document"
        description="Display a backlinks section at the bottom of each note."
      />
    </>
  );
}
