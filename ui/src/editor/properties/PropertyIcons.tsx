// The properties editor's icon of a value's kind, and the date value's calendar.
import type { PropertyValue } from "../../core/types";
import { Icon } from "../../shared/Icon";
import { PROPERTY_TYPE_ICONS } from "../../shared/icons";

export function TypeIcon(props: { type: PropertyValue["type"] }) {
  return (
    <Icon name={PROPERTY_TYPE_ICONS[props.type]} size={14} strokeWidth={2} class="props-icon" />
  );
}

export const CalendarIcon = () => (
  <Icon name="calendar" size={14} strokeWidth={2} class="props-icon" />
);
